// The settings grid view: colours on screen, keyboard editing and the end-of-edit signal.

#include "app/grid/GridView.h"

#include "app/grid/MotionSettingsGrid.h"
#include "app/grid/SettingsGridStyle.h"

#include <QApplication>
#include <QColor>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>

using velmora::grid::GridPosition;
using velmora::grid::GridTable;
using velmora::grid::GridView;

// Table positions here count the heading row and heading column, while the Qt model leaves them
// out. Table cell (1, 5) is therefore model index (0, 4), and both numberings appear in these
// tests.
class GridViewTest : public QObject {
    Q_OBJECT
private slots:
    void init() {
        table_ = velmora::grid::NewMotionSettingsGrid();
        velmora::grid::MotionSettings settings;
        // Only this value differs from the defaults. It appears at table cell (1, 5), where the
        // editing test expects to find 90.
        settings.define[0].uiPWMDutyMax = 90;
        velmora::grid::ShowMotionValues(*table_, settings);
        view_ = std::make_unique<GridView>(table_.get());
        view_->resize(900, 600);
        view_->show();
        view_->activateWindow();
        // QApplication::focusWidget() returns null while no window of the program is active, so
        // the tests that look up the editor through it depend on this wait.
        QVERIFY(QTest::qWaitForWindowActive(view_.get()));
    }
    void cleanup() {
        // The view was built on the table's raw pointer, so it has to go first.
        view_.reset();
        table_.reset();
    }

    void ShowsTheCellColoursAndFixedHeaders() {
        QAbstractItemModel* shown = view_->model();
        QCOMPARE(shown->rowCount(), 43);
        QCOMPARE(shown->columnCount(), 8);
        QCOMPARE(shown->headerData(4, Qt::Horizontal, Qt::DisplayRole).toString(),
                 QStringLiteral(" Value For X "));
        QCOMPARE(shown->headerData(4, Qt::Horizontal, Qt::BackgroundRole).value<QColor>(),
                 QColor(0xFF, 0x80, 0x80));
        QCOMPARE(shown->headerData(0, Qt::Vertical, Qt::DisplayRole).toString(),
                 QStringLiteral(" PWM Duty Max "));
        QCOMPARE(shown->headerData(0, Qt::Vertical, Qt::BackgroundRole).value<QColor>(),
                 QColor(0x00, 0xA0, 0x60));
        QCOMPARE(shown->headerData(0, Qt::Vertical, Qt::ForegroundRole).value<QColor>(),
                 QColor(Qt::white));
        // Row 2, column 5 of the table is read back below as model index (1, 4), one less each
        // way. The colours are set after the view was built, so the model must report the table's
        // present state.
        table_->SetColours(2, 5, velmora::grid::kEditedBackground, velmora::grid::kReadOnlyText);
        const QModelIndex cell = shown->index(1, 4);
        QCOMPARE(shown->data(cell, Qt::BackgroundRole).value<QColor>(), QColor(0xFF, 0xFF, 0x80));
        QCOMPARE(shown->data(cell, Qt::ForegroundRole).value<QColor>(), QColor(0xFF, 0x00, 0xFF));
    }

    void EnterEditsAndCommitsWithTheCellsPosition() {
        QSignalSpy ended(table_.get(), &GridTable::EditEnded);
        view_->SelectCell(1, 5);
        QCOMPARE(view_->SelectedCell(), (std::optional<GridPosition>{{1, 5}}));
        QTest::keyClick(view_.get(), Qt::Key_Return);
        // The view offers no access to its editor. An open editor takes the keyboard focus, and
        // the cast gives null if something else holds it.
        auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
        QVERIFY(editor != nullptr);
        QCOMPARE(editor->text(), QStringLiteral("90"));
        editor->selectAll();
        QTest::keyClicks(editor, "95.7");
        QTest::keyClick(editor, Qt::Key_Return);
        QTRY_COMPARE(ended.count(), 1); // the delegate commits on its next turn
        QCOMPARE(ended[0][0].toInt(), 1);
        QCOMPARE(ended[0][1].toInt(), 5);
        // The text is stored as typed: 95.7 is neither rounded nor cut to a whole number on its
        // way through the view.
        QCOMPARE(table_->Text(1, 5), QStringLiteral("95.7"));
    }

    void F2EditsAndEscapeCancels() {
        QSignalSpy ended(table_.get(), &GridTable::EditEnded);
        view_->SelectCell(2, 6);
        QTest::keyClick(view_.get(), Qt::Key_F2);
        auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
        QVERIFY(editor != nullptr);
        QTest::keyClicks(editor, "123");
        QTest::keyClick(editor, Qt::Key_Escape);
        // The editor may close on a later turn of the event loop, so the check is repeated until
        // it is hidden or gone.
        QTRY_VERIFY(!Editing());
        QCOMPARE(ended.count(), 0);
        QCOMPARE(table_->Text(2, 6), QStringLiteral("0"));
    }

    void ArrowsMoveTheSelection() {
        view_->SelectCell(1, 5);
        QTest::keyClick(view_.get(), Qt::Key_Right);
        QTest::keyClick(view_.get(), Qt::Key_Down);
        QTest::keyClick(view_.get(), Qt::Key_Down);
        // From (1, 5), Right leads to (1, 6) and the two Downs to (3, 6).
        QCOMPARE(view_->SelectedCell(), (std::optional<GridPosition>{{3, 6}}));
    }

    void ReadOnlyCellsAndADisabledGridDoNotEdit() {
        view_->SelectCell(1, 4); // baseline column
        QTest::keyClick(view_.get(), Qt::Key_Return);
        QVERIFY(!Editing());

        table_->SetEnabled(false);
        // This cell opens an editor in the test above, so here the table's disabled state alone
        // keeps it shut. The selection still moves.
        view_->SelectCell(1, 5);
        QTest::keyClick(view_.get(), Qt::Key_Return);
        QTest::keyClick(view_.get(), Qt::Key_F2);
        QVERIFY(!Editing());
        QCOMPARE(view_->SelectedCell(), (std::optional<GridPosition>{{1, 5}}));
    }

private:
    // An editor that has closed can remain a child of the viewport until Qt deletes it, so finding
    // one is not enough and it must also be visible.
    bool Editing() const {
        const auto* editor = view_->viewport()->findChild<QLineEdit*>();
        return editor != nullptr && editor->isVisible();
    }

    std::unique_ptr<GridTable> table_;
    std::unique_ptr<GridView> view_;
};

QTEST_MAIN(GridViewTest)
#include "GridViewTest.moc"
