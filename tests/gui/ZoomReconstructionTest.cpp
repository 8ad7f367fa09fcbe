// The zoom log reconstruction dialog on real files: the chart gets exactly the samples of the
// whole frames read (a cut last frame adds none), a long log is charted as its envelope with its
// spikes while the readout and the saved text keep every sample, missing and empty files leave it
// empty under their message, the cursor readout, the axis check boxes with their range dialog,
// and the saved bitmap and text.

#include "DialogAnswers.h"
#include "app/charts/Chart.h"
#include "app/zoom/CReconstructRangeSettingsDlg.h"
#include "app/zoom/CZoomDataReconstructDlg.h"
#include "link/records/VuvTelemetryFrame.h"
#include "machine/tuningplot/TuningRange.h"
#include "machine/zoomlog/MinMaxEnvelope.h"

#include <QCheckBox>
#include <QFile>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <cstring>

using velmora::app::CReconstructRangeSettingsDlg;
using velmora::app::CZoomDataReconstructDlg;
using velmora::test::AnswerNextDialog;

namespace {

// Frame f: sample i of every signal is a value that tells frame, sample and signal apart.
QByteArray Frames(int count) {
    // The counter f * 4 + i runs on across frames, so sample k of the position reference is simply
    // k: frame 2, sample 3 gives 11. The other signals are fixed multiples or offsets of it, which
    // lets a test work out any expected value from the sample number. The factors are binary
    // fractions, so the floats stay exact at these sizes and can be compared for equality.
    QByteArray bytes;
    for (int f = 0; f < count; ++f) {
        velmora::records::VuvTelemetryFrame frame;
        for (std::size_t i = 0; i < 4; ++i) {
            const float v = static_cast<float>(f * 4 + static_cast<int>(i));
            frame.positionReference[i] = v;
            frame.positionFeedback[i] = v * 0.5F;
            frame.velocityReference[i] = v * 2.0F;
            frame.velocityFeedback[i] = v * 1.5F;
            frame.positionIntegral[i] = -v;
            frame.velocityIntegral[i] = v + 0.125F;
        }
        // Six signals of four 4-byte floats make the 96 bytes of a frame.
        std::array<std::uint8_t, 96> b{};
        velmora::records::EncodeVuvTelemetryFrame(frame, b);
        // The length is passed because the encoded floats contain zero bytes, at which a plain C
        // string append would stop.
        bytes.append(reinterpret_cast<const char*>(b.data()), 96);
    }
    return bytes;
}

// The dialog on a file holding bytes, shown, once its reading ended.
std::unique_ptr<CZoomDataReconstructDlg> Opened(const QString& path, const QByteArray& bytes) {
    // Gives null when the file can't be written or the reading doesn't end in time, so callers
    // check the pointer before they use the dialog. The file is rewritten on each call, whatever
    // an earlier test left there.
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
        file.write(bytes) != bytes.size()) {
        return nullptr;
    }
    // Closing flushes QFile's buffer, so the dialog finds all the bytes on disk.
    file.close();
    auto dialog = std::make_unique<CZoomDataReconstructDlg>(path);
    // The spy is connected before show(), and wait() counts only a signal that arrives while it
    // runs. The helper therefore depends on the reading ending from the event loop and not inside
    // show().
    QSignalSpy ended(dialog.get(), &CZoomDataReconstructDlg::ReadingEnded);
    dialog->show();
    if (!ended.wait(20000)) {
        return nullptr;
    }
    return dialog;
}

// Polls while events are processed, so a box that opens some time after the call is still found.
// It must be a descendant of the given widget; if none becomes visible before the wait runs out,
// the result is null.
QMessageBox* ShownBox(QWidget* over) {
    QMessageBox* box = nullptr;
    const bool shown = QTest::qWaitFor([&] {
        box = over->findChild<QMessageBox*>();
        return box != nullptr && box->isVisible();
    });
    return shown ? box : nullptr;
}

} // namespace

class ZoomReconstructionTest : public QObject {
    Q_OBJECT
private:
    // One folder serves all the slots, and Path() names the same file each time, so a test has to
    // set up the file's state itself before it builds a dialog.
    QTemporaryDir dir_;
    QString Path() const { return dir_.filePath(QStringLiteral("vuv_data_log.dat")); }

private slots:
    // The expected count is the number of whole 96-byte frames times four: 250 frames and 95 stray
    // bytes give 1000 samples, since the tail is one byte short of another frame.
    void WholeFramesReachTheChart_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("samples");
        QTest::newRow("96 bytes") << Frames(1) << 4;
        QTest::newRow("100 bytes") << Frames(1) + QByteArray(4, '\x55') << 4;
        // Too short for a frame but not empty: this still counts as loaded, with no samples,
        // unlike the zero-length file that is refused further down.
        QTest::newRow("20 bytes") << QByteArray(20, '\x55') << 0;
        QTest::newRow("a cut last frame") << Frames(250) + QByteArray(95, '\x55') << 1000;
    }
    void WholeFramesReachTheChart() {
        QFETCH(QByteArray, bytes);
        QFETCH(int, samples);
        auto dialog = Opened(Path(), bytes);
        QVERIFY(dialog);
        QVERIFY(dialog->Loaded());
        QCOMPARE(dialog->windowTitle(), QStringLiteral("Zoom Motor Tuning Data Reconstruction"));
        auto& chart = dialog->Graph();
        // Eight series come from six recorded signals: the position and velocity errors, at
        // indexes 2 and 5, are reference minus feedback.
        QCOMPARE(chart.SeriesCount(), 8);
        for (int i = 0; i < 8; ++i) {
            QCOMPARE(chart.Count(i), static_cast<std::size_t>(samples));
            QVERIFY(chart.SeriesVisible(i));
            QVERIFY(!chart.AxisVisible(i));
        }
        // Without samples the subtraction below would wrap around to a huge index.
        if (samples > 0) {
            const std::size_t last = static_cast<std::size_t>(samples) - 1;
            const double v = static_cast<double>(last);
            // With 1000 samples v is 999, so both errors are 499.5 (999 - 499.5 and 1998 - 1498.5)
            // and the velocity integral is 999.125.
            QCOMPARE(chart.YValue(0, last).value(), v);
            QCOMPARE(chart.YValue(2, last).value(), v - v * 0.5);       // Pos Err
            QCOMPARE(chart.YValue(5, last).value(), v * 2.0 - v * 1.5); // Vel Err
            QCOMPARE(chart.YValue(7, last).value(), v + 0.125);
        }
    }

    // 80,000 samples per signal, position reference = the sample number, with one spike.
    void ALongLogIsChartedAsItsEnvelopeAndKeptWhole() {
        constexpr int kFrames = 20'000;
        // Falls inside a frame: 54,321 / 4 is frame 13,580 and the remainder is float 1, so the
        // patched bytes start at 13,580 * 96 + 4 = 1,303,684. This relies on the position
        // reference being the first signal in the encoded frame.
        constexpr int kSpike = 54'321;
        // Exact as a float and far above 79,999, the largest other position reference, so a
        // maximum of this size can only come from the spike.
        constexpr float kSpikeValue = 1e6F;
        QByteArray bytes = Frames(kFrames);
        // Sample kSpike of the position reference: frame kSpike / 4, float kSpike % 4.
        std::memcpy(bytes.data() + (kSpike / 4) * 96 + (kSpike % 4) * 4, &kSpikeValue, 4);
        auto dialog = Opened(Path(), bytes);
        QVERIFY(dialog);
        QVERIFY(dialog->Loaded());

        const velmora::machine::ZoomLogData& data = dialog->Data();
        QCOMPARE(data.Count(), std::size_t{kFrames * 4});
        // The two first samples and the last one show that the order holds over the whole log;
        // none of them is the patched sample. The velocity error is 2k - 1.5k, hence half of k.
        for (const std::size_t k : {std::size_t{0}, std::size_t{1}, std::size_t{kFrames * 4 - 1}}) {
            QCOMPARE(data.series[0][k], static_cast<float>(k));
            QCOMPARE(data.series[5][k], static_cast<float>(k) * 0.5F); // Vel Err
        }
        QCOMPARE(data.series[0][kSpike], kSpikeValue);

        auto& chart = dialog->Graph();
        double highest = 0.0;
        for (int i = 0; i < 8; ++i) {
            QVERIFY(chart.Count(i) <= velmora::machine::EnvelopeCapacity(2000));
        }
        // Only the maximum is checked, because which samples the envelope keeps is its own matter.
        // Thinning by taking every n-th sample could lose the spike and would fail here.
        for (std::size_t k = 0; k < chart.Count(0); ++k) {
            highest = std::max(highest, chart.YValue(0, k).value());
        }
        QCOMPARE(highest, static_cast<double>(kSpikeValue));

        // The readout is the sample under the pointer, wherever the envelope's points lie.
        const int pixel = static_cast<int>(std::lround(chart.PixelAtX(33'333.0)));
        // Rounding to a whole pixel moves the position away from 33,333, so the expected sample is
        // worked back from the pixel actually sent. Adding 0.5 and truncating picks the nearest
        // sample: 33,310.7 gives 33,311.
        const auto k = static_cast<long>(std::trunc(chart.XAtPixel(pixel) + 0.5));
        // Emitting the chart's own signal stands in for a real mouse move. The text is compared
        // straight afterwards, so the readout has to be updated within the emit.
        emit chart.MouseMoved(Qt::NoModifier, pixel, 10);
        QVERIFY2(chart.AnnotationText().startsWith(QStringLiteral("Pos Ref: %1.000    ").arg(k)),
                 qPrintable(chart.AnnotationText()));

        // Save txt... writes every sample, not the charted points.
        QString error;
        const QString txt = dir_.filePath(QStringLiteral("long.txt"));
        QVERIFY2(dialog->SaveTextTo(txt, &error), qPrintable(error));
        QFile text(txt);
        QVERIFY(text.open(QIODevice::ReadOnly));
        // The text ends with a line feed, so the split yields one empty part after the header and
        // the 80,000 samples: 80,002 in all. With the header at index 0, sample k is at index 1 +
        // k.
        const QList<QByteArray> lines = text.readAll().split('\n');
        QCOMPARE(lines.size(), 1 + kFrames * 4 + 1);
        QVERIFY(lines[1 + kSpike].startsWith(QByteArray::number(kSpike) + "\t1e+06\t"));
    }

    void UnreadableFilesLeaveTheChartEmpty_data() {
        QTest::addColumn<bool>("exists");
        QTest::addColumn<QString>("message");
        QTest::newRow("missing") << false << QStringLiteral("Cannot open logging data!\n");
        QTest::newRow("empty") << true << QStringLiteral("Cannot open 0 length logging data!\n");
    }
    void UnreadableFilesLeaveTheChartEmpty() {
        QFETCH(bool, exists);
        QFETCH(QString, message);
        // Earlier slots leave a file at this path, which would spoil the "missing" row.
        QFile::remove(Path());
        // Opening for writing is enough to create a file of length zero, and the end of the block
        // closes it before the dialog starts.
        if (exists) {
            QFile file(Path());
            QVERIFY(file.open(QIODevice::WriteOnly));
        }
        // Built directly, since Opened() always writes a file first and so can't produce the
        // missing one.
        CZoomDataReconstructDlg dialog(Path());
        dialog.show();
        QMessageBox* box = ShownBox(&dialog);
        QVERIFY(box);
        QCOMPARE(box->text(), message);
        QCOMPARE(box->icon(), QMessageBox::Critical);
        box->accept();
        // Accepting the box closes only the message; the dialog stays open with an empty chart and
        // keeps the message as its opening error.
        QVERIFY(dialog.isVisible());
        QCOMPARE(dialog.OpeningError(), message);
        QVERIFY(!dialog.Loaded());
        QCOMPARE(dialog.Graph().Count(0), 0U);
    }

    void CursorReadoutShowsTheSampleUnderThePointer() {
        auto dialog = Opened(Path(), Frames(10));
        QVERIFY(dialog);
        auto& chart = dialog->Graph();
        // Sample 6 has v = 6, which gives feedback 3, velocities 12 and 9, both errors 3, and
        // integrals -6 and 6.125. The rounded pixel must still map to sample 6 for this to hold.
        emit chart.MouseMoved(Qt::NoModifier, static_cast<int>(std::lround(chart.PixelAtX(6.0))),
                              10);
        QCOMPARE(chart.AnnotationText(),
                 QStringLiteral("Pos Ref: 6.000    Pos Fdbk: 3.000    Pos Err: 3.000    "
                                "Vel Ref: 12.000    Vel Fdbk: 9.000    Vel Err: 3.000    "
                                "Pos Integral: -6.000    Vel Integral: 6.125    "));
        // Sample 0 gives no readout: the text stays.
        emit chart.MouseMoved(Qt::NoModifier, static_cast<int>(std::lround(chart.PixelAtX(0.0))),
                              10);
        QVERIFY(chart.AnnotationText().startsWith(QStringLiteral("Pos Ref: 6.000")));
    }

    void AxisShowAsksForARangeAndHidesAgain() {
        auto dialog = Opened(Path(), Frames(10));
        QVERIFY(dialog);
        auto& chart = dialog->Graph();
        // Read before the click, because the range dialog is expected to offer the limits the axis
        // had until then.
        const double minimum = chart.AxisMinimum(3);
        const double maximum = chart.AxisMaximum(3);
        // Proves that the callback ran; its checks would otherwise be skipped without notice if no
        // dialog appeared.
        bool asked = false;
        // Set up before the click, since the range dialog is opened and answered inside click().
        auto answer =
            AnswerNextDialog("velmora::app::CReconstructRangeSettingsDlg", [&](QWidget* widget) {
                auto* range = qobject_cast<CReconstructRangeSettingsDlg*>(widget);
                asked = true;
                QCOMPARE(range->windowTitle(), QStringLiteral("Y Axis Range Settings"));
                QCOMPARE(range->MinimumEdit(0)->text(), velmora::machine::RangeValueText(minimum));
                QCOMPARE(range->MaximumEdit(0)->text(), velmora::machine::RangeValueText(maximum));
                QCOMPARE(range->MinimumEdit(1)->text(), QStringLiteral("0"));
                // The limits are entered the wrong way round on purpose: the axis has to end up
                // running from -10.5 to 50.
                range->MinimumEdit(0)->setText(QStringLiteral("50"));
                range->MaximumEdit(0)->setText(QStringLiteral("-10.5"));
                range->accept();
            });
        dialog->AxisShow(3)->click();
        QVERIFY(asked);
        QVERIFY(chart.AxisVisible(3));
        QVERIFY(!chart.AxisAutomatic(3));
        QCOMPARE(chart.AxisMinimum(3), -10.5);
        QCOMPARE(chart.AxisMaximum(3), 50.0);

        // The second click hides the axis and also drops the typed range, returning the axis to
        // automatic scaling.
        dialog->AxisShow(3)->click();
        QVERIFY(!chart.AxisVisible(3));
        QVERIFY(chart.AxisAutomatic(3));

        // Cancel shows the axis and leaves its scaling automatic.
        auto cancel =
            AnswerNextDialog("velmora::app::CReconstructRangeSettingsDlg",
                             [](QWidget* widget) { qobject_cast<QDialog*>(widget)->reject(); });
        dialog->AxisShow(6)->click();
        QVERIFY(chart.AxisVisible(6));
        QVERIFY(chart.AxisAutomatic(6));
    }

    void SavesTheChartAsBitmapAndText() {
        auto dialog = Opened(Path(), Frames(3));
        QVERIFY(dialog);
        QString error;
        const QString bmp = dir_.filePath(QStringLiteral("logging_Zoom.bmp"));
        QVERIFY2(dialog->SaveBitmapTo(bmp, &error), qPrintable(error));
        QFile image(bmp);
        QVERIFY(image.open(QIODevice::ReadOnly));
        // A bitmap file starts with the two letters BM.
        QCOMPARE(image.read(2), QByteArray("BM"));
        const QString txt = dir_.filePath(QStringLiteral("logging_Zoom.txt"));
        QVERIFY2(dialog->SaveTextTo(txt, &error), qPrintable(error));
        QFile text(txt);
        QVERIFY(text.open(QIODevice::ReadOnly));
        const QList<QByteArray> lines = text.readAll().split('\n');
        QVERIFY(lines.first().contains("Pos Ref"));
        QVERIFY(lines.first().contains("Vel Integral"));
        QCOMPARE(lines.size(), 1 + 12 + 1); // header, 12 samples, the empty rest after the last LF
    }

    // A name typed without its ending is checked with the ending the file will get: an existing
    // file of that name is only replaced after the question (declined here).
    void SaveAsksBeforeReplacingTheFileANameWithoutEndingMeans() {
        auto dialog = Opened(Path(), Frames(3));
        QVERIFY(dialog);
        for (const auto& [button, suffix] :
             {std::pair{"button1223", ".bmp"}, std::pair{"button1224", ".txt"}}) {
            const QString name = dir_.filePath(QStringLiteral("kept"));
            QFile existing(name + QLatin1String(suffix));
            QVERIFY(existing.open(QIODevice::WriteOnly | QIODevice::Truncate));
            existing.write("old");
            existing.close();
            // Made anew in each round, so the count below covers only this button's question.
            const velmora::test::MessageBoxCatcher boxes;
            auto answer = AnswerNextDialog("QFileDialog", [&name](QWidget* files) {
                velmora::test::AcceptFile(files, name);
                // Declining the replacement leaves the file dialog open; it has to be rejected, or
                // click() would not return.
                if (files->isVisible()) {
                    qobject_cast<QDialog*>(files)->reject();
                }
            });
            dialog->findChild<QPushButton*>(QLatin1String(button))->click();
            QCOMPARE(boxes.Texts().size(), 1);
            QVERIFY2(boxes.Texts().front().contains(QStringLiteral("already exists")),
                     qPrintable(boxes.Texts().front()));
            // The old content is read back from disk to show that the declined save did not touch
            // it.
            QVERIFY(existing.open(QIODevice::ReadOnly));
            QCOMPARE(existing.readAll(), QByteArray("old"));
            existing.close();
        }
    }
};

// Supplies main() with an application object and runs the private slots. The moc output is
// included after it because the Q_OBJECT class is defined in this source file.
QTEST_MAIN(ZoomReconstructionTest)
#include "ZoomReconstructionTest.moc"
