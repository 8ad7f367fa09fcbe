/*
 * Offers one button per fault and leaves the work to presenter_: a click calls the presenter, then
 * Draw reads back which buttons are enabled and whether there is a failure text. The constructor
 * ends with the same Draw, so the first view follows the presenter too. The dialog keeps no state
 * of its own about the faults.
 */
#include "app/dialogs/CUnsafeModeDlg.h"

#include <QGridLayout>
#include <QLabel>
#include <QPushButton>

namespace velmora::app {

CUnsafeModeDlg::CUnsafeModeDlg(machine::CommandPort& port, config::ParameterStore& store,
                               QWidget* parent)
    : QDialog(parent), presenter_(port, store),
      following_(new QPushButton(QStringLiteral("Disable"), this)),
      synchronization_(new QPushButton(QStringLiteral("Disable"), this)),
      failure_(new QLabel(this)) {
    setWindowTitle(QStringLiteral("Unsafe Mode"));
    setObjectName(QStringLiteral("CUnsafeModeDlg"));
    following_->setObjectName(QStringLiteral("button8035"));
    synchronization_->setObjectName(QStringLiteral("button8036"));
    failure_->setObjectName(QStringLiteral("failureText"));
    failure_->setWordWrap(true);
    // Draw has to come after the presenter call, or the buttons and the failure text would show
    // the state before the click.
    connect(following_, &QPushButton::clicked, this, [this] {
        presenter_.DisableFollowingErrorFault();
        Draw();
    });
    connect(synchronization_, &QPushButton::clicked, this, [this] {
        presenter_.DisableSynchronizationErrorFault();
        Draw();
    });
    auto* done = new QPushButton(QStringLiteral("Done"), this);
    connect(done, &QPushButton::clicked, this, &QDialog::accept);
    auto* note = new QLabel(
        QStringLiteral("The machine must be restarted to enable any disabled faults."), this);
    note->setWordWrap(true);

    auto* grid = new QGridLayout(this);
    grid->addWidget(new QLabel(QStringLiteral("Following Error Fault:"), this), 0, 0);
    grid->addWidget(following_, 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("Synchronization Error Fault:"), this), 1, 0);
    grid->addWidget(synchronization_, 1, 1);
    grid->addWidget(note, 2, 0, 1, 2);
    grid->addWidget(failure_, 3, 0, 1, 2);
    grid->addWidget(done, 4, 1);
    Draw();
}

// Returns the text as last drawn, not a fresh one from the presenter.
QString CUnsafeModeDlg::FailureText() const {
    return failure_->text();
}

void CUnsafeModeDlg::Draw() {
    following_->setEnabled(presenter_.FollowingButtonEnabled());
    synchronization_->setEnabled(presenter_.SynchronizationButtonEnabled());
    failure_->setText(presenter_.FailureText());
    // With no failure the label is hidden, so the layout reserves no height for an empty line.
    failure_->setVisible(!presenter_.FailureText().isEmpty());
}

} // namespace velmora::app
