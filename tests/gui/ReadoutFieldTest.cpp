// The read-only field for live values: what a new value repaints and lays out, its look beside a
// read-only line edit, copying its text and what screen readers are told.

#include "app/widgets/ReadoutField.h"

#include <QAccessible>
#include <QClipboard>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QGuiApplication>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QVBoxLayout>
#include <cstdlib>

using velmora::app::ReadoutField;

namespace {

// Counts the events of one type each watched object receives.
class EventCounter : public QObject {
public:
    explicit EventCounter(QEvent::Type type) : type_(type) {}
    void Watch(QObject* object) { object->installEventFilter(this); }
    int Count(const QObject* object) const { return counts_.value(object); }
    void Reset() { counts_.clear(); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == type_) {
            ++counts_[watched];
        }
        return false;
    }

private:
    QEvent::Type type_;
    QHash<const QObject*, int> counts_;
};

// A window with a group box holding a labelled field, as the views use them.
struct Window {
    QWidget window;
    QGroupBox* group = new QGroupBox(QStringLiteral("Axis Feedback"), &window);
    QLabel* label = new QLabel(QStringLiteral("LinPosCmd"), group);
    ReadoutField* field = new ReadoutField(group);

    Window() {
        auto* outer = new QVBoxLayout(&window);
        outer->addWidget(group);
        auto* grid = new QGridLayout(group);
        grid->addWidget(label, 0, 0);
        grid->addWidget(field, 0, 1);
        label->setBuddy(field);
        field->SetAlignment(Qt::AlignRight);
        window.resize(300, 100);
        window.show();
    }
};

// Pixels whose channels differ by more than a little (text is antialiased).
int DifferentPixels(const QImage& a, const QImage& b) {
    int different = 0;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y);
            const QRgb q = b.pixel(x, y);
            const int worst =
                std::max({std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                          std::abs(qBlue(p) - qBlue(q))});
            different += worst > 48 ? 1 : 0;
        }
    }
    return different;
}

} // namespace

class ReadoutFieldTest : public QObject {
    Q_OBJECT
private slots:

    // The reason the field exists: a new value repaints the field and nothing behind it, and
    // never asks for a new layout; an unchanged value repaints nothing.
    void ANewValueRepaintsTheFieldAloneAndLaysNothingOut() {
        Window w;
        QVERIFY(QTest::qWaitForWindowExposed(&w.window));
        QCoreApplication::processEvents();
        EventCounter paints(QEvent::Paint);
        EventCounter layouts(QEvent::LayoutRequest);
        for (QObject* o : {static_cast<QObject*>(&w.window), static_cast<QObject*>(w.group),
                           static_cast<QObject*>(w.field)}) {
            paints.Watch(o);
            layouts.Watch(o);
        }

        const struct {
            const char* text;
            int fieldPaints;
        } cases[] = {
            {"120000", 1},
            {"-0.001152", 1},
            {"-0.001152", 0},                                // unchanged
            {"a text far longer than the field is wide", 1}, // elided, same size
            {"", 1},
        };
        const QSize hint = w.field->sizeHint();
        for (const auto& c : cases) {
            paints.Reset();
            layouts.Reset();
            w.field->SetText(QLatin1String(c.text));
            QTRY_COMPARE(paints.Count(w.field), c.fieldPaints);
            QCoreApplication::processEvents();
            QCOMPARE(paints.Count(w.field), c.fieldPaints);
            QCOMPARE(w.field->Text(), QLatin1String(c.text));
            QCOMPARE(paints.Count(w.group), 0);
            QCOMPARE(paints.Count(&w.window), 0);
            QCOMPARE(layouts.Count(w.group) + layouts.Count(&w.window), 0);
            QCOMPARE(w.field->sizeHint(), hint);
        }
    }

    // Beside a read-only line edit of the same size and text it looks the same: the style's
    // frame, the window's colour at the corners, the text where the line edit puts it.
    void ItLooksLikeAReadOnlyLineEdit() {
        QWidget window;
        auto* layout = new QVBoxLayout(&window);
        auto* field = new ReadoutField(&window);
        auto* edit = new QLineEdit(&window);
        edit->setReadOnly(true);
        edit->setFocusPolicy(Qt::NoFocus);
        field->setFocusPolicy(Qt::NoFocus);
        layout->addWidget(field);
        layout->addWidget(edit);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QCOMPARE(field->sizeHint(), edit->sizeHint());
        QCOMPARE(field->minimumSizeHint(), edit->minimumSizeHint());

        const struct {
            const char* text;
            Qt::Alignment alignment;
        } cases[] = {
            {"", Qt::AlignLeft}, {"-0.059850", Qt::AlignRight}, {"Settled", Qt::AlignLeft}};
        for (const auto& c : cases) {
            field->SetText(QLatin1String(c.text));
            field->SetAlignment(c.alignment);
            edit->setText(QLatin1String(c.text));
            edit->setAlignment(c.alignment);
            const QImage mine = field->grab().toImage();
            const QImage theirs = edit->grab().toImage();
            QCOMPARE(mine.size(), theirs.size());
            // A glyph edge may land a pixel apart; a moved or missing text or frame would not.
            QVERIFY2(DifferentPixels(mine, theirs) <= 6, c.text);
        }
    }

    void TheCopyKeysAndCopyPutTheTextOnTheClipboard() {
        Window w;
        QVERIFY(QTest::qWaitForWindowExposed(&w.window));
        w.field->SetText(QStringLiteral("119999"));
        w.field->setFocus();
        QGuiApplication::clipboard()->clear();
        QTest::keySequence(w.field, QKeySequence::Copy);
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("119999"));

        w.field->SetText(QStringLiteral("47999"));
        w.field->Copy();
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("47999"));
    }

    // Screen readers hear the label as its name and the text as its value.
    void ScreenReadersAreToldItsLabelAndValue() {
        Window w;
        w.field->SetText(QStringLiteral("-1"));
        QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(w.field);
        QVERIFY(accessible != nullptr);
        QCOMPARE(accessible->role(), QAccessible::StaticText);
        QCOMPARE(accessible->text(QAccessible::Name), QStringLiteral("LinPosCmd"));
        QCOMPARE(accessible->text(QAccessible::Value), QStringLiteral("-1"));
    }
};

QTEST_MAIN(ReadoutFieldTest)
#include "ReadoutFieldTest.moc"
