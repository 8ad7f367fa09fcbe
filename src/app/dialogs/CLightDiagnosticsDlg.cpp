/*
 * Runs a caller-supplied check and shows its two texts, passing and failing, in read-only
 * fixed-width edits. Exchange does the work: the constructor calls it once the edits exist, and
 * accept calls it again before the dialog closes.
 */
#include "app/dialogs/CLightDiagnosticsDlg.h"

#include <QDialogButtonBox>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace velmora::app {

namespace {

QPlainTextEdit* ResultEdit(int id, QWidget* parent) {
    auto* edit = new QPlainTextEdit(parent);
    edit->setObjectName(QStringLiteral("edit%1").arg(id));
    edit->setReadOnly(true);
    edit->setLineWrapMode(QPlainTextEdit::NoWrap);
    edit->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    // A channel's description is seven lines of at most 48 characters; two fit unscrolled.
    const QFontMetrics metrics(edit->font());
    const int character = metrics.horizontalAdvance(QLatin1Char('0'));
    edit->setTabStopDistance(character * 4);
    // Room for 52 characters by 18 lines: two descriptions of seven lines take 14, and the longest
    // line takes 48.
    edit->setMinimumSize(character * 52, metrics.lineSpacing() * 18);
    return edit;
}

// The texts end their lines with CR LF; the edit wants LF alone.
QString Lines(QString text) {
    return text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
}

} // namespace

CLightDiagnosticsDlg::CLightDiagnosticsDlg(Run run, QWidget* parent)
    : QDialog(parent), run_(std::move(run)) {
    setWindowTitle(QStringLiteral("Light Diagnostics"));
    setObjectName(QStringLiteral("CLightDiagnosticsDlg"));
    setSizeGripEnabled(true);
    passing_ = ResultEdit(3472, this);
    failing_ = ResultEdit(3473, this);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("Passing Lights"), this));
    layout->addWidget(passing_, 1);
    layout->addWidget(new QLabel(QStringLiteral("Failing Lights"), this));
    layout->addWidget(failing_, 1);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
    buttons->button(QDialogButtonBox::Ok)->setDefault(true);
    // accept is virtual, so this connection reaches the override below and its second run of the
    // checks.
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    layout->addWidget(buttons);
    Exchange();
}

// The dialog deletes itself on closing, so the returned pointer is valid only until then.
CLightDiagnosticsDlg* CLightDiagnosticsDlg::OpenOver(QWidget* parent, Run run) {
    auto* dialog = new CLightDiagnosticsDlg(std::move(run), parent);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->open();
    return dialog;
}

// Closing by Esc or the title bar goes through reject, which does not repeat the checks.
void CLightDiagnosticsDlg::accept() {
    Exchange();
    QDialog::accept();
}

// Calls run_ on the calling thread, so the dialog waits for it, and an empty function would throw.
// Both edits are filled from one report and therefore agree with each other.
void CLightDiagnosticsDlg::Exchange() {
    const machine::LightDiagnosticsReport report = run_();
    passing_->setPlainText(Lines(report.passing));
    failing_->setPlainText(Lines(report.failing));
}

} // namespace velmora::app
