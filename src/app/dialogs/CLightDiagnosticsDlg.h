#pragma once

#include "machine/lights/LightDiagnostics.h"

#include <QDialog>
#include <functional>

class QPlainTextEdit;

namespace velmora::app {

// "Light Diagnostics": the passing and the failing lights of the four SPI channels. The checks
// run when the dialog opens and again when "OK" is pressed; run reads the modules and the
// cameras each time.
class CLightDiagnosticsDlg : public QDialog {
    Q_OBJECT
public:
    using Run = std::function<machine::LightDiagnosticsReport()>;

    explicit CLightDiagnosticsDlg(Run run, QWidget* parent = nullptr);

    // Opens the dialog modally over parent without waiting for it to close.
    static CLightDiagnosticsDlg* OpenOver(QWidget* parent, Run run);

    void accept() override;

private:
    void Exchange();

    Run run_;
    QPlainTextEdit* passing_ = nullptr;
    QPlainTextEdit* failing_ = nullptr;
};

} // namespace velmora::app
