#include "app/dialogs/CUnsafeModeDlg.h"

#include "machine/UnsafeMode.h"

#include <QGridLayout>
#include <QLabel>
#include <QPushButton>

namespace velmora::app {

CUnsafeModeDlg::CUnsafeModeDlg(link::LinkContext& link, config::ParameterStore& store,
                               QWidget* parent)
    : QDialog(parent), m_link(link), m_store(store),
      m_following(new QPushButton(QStringLiteral("Disable"), this)),
      m_synchronization(new QPushButton(QStringLiteral("Disable"), this)) {
    setWindowTitle(QStringLiteral("Unsafe Mode"));
    setObjectName(QStringLiteral("CUnsafeModeDlg"));
    m_following->setObjectName(QStringLiteral("button8035"));
    m_synchronization->setObjectName(QStringLiteral("button8036"));
    m_following->setEnabled(!machine::followingErrorFaultDisabled(m_store));
    m_synchronization->setEnabled(!machine::synchronizationErrorFaultDisabled(m_store));
    connect(m_following, &QPushButton::clicked, this, [this] {
        machine::disableFollowingErrorFault(m_link, m_store);
        m_following->setEnabled(false);
    });
    connect(m_synchronization, &QPushButton::clicked, this, [this] {
        machine::disableSynchronizationErrorFault(m_link, m_store);
        m_synchronization->setEnabled(false);
    });
    auto* done = new QPushButton(QStringLiteral("Done"), this);
    connect(done, &QPushButton::clicked, this, &QDialog::accept);
    auto* note = new QLabel(
        QStringLiteral("The machine must be restarted to enable any disabled faults."), this);
    note->setWordWrap(true);

    auto* grid = new QGridLayout(this);
    grid->addWidget(new QLabel(QStringLiteral("Following Error Fault:"), this), 0, 0);
    grid->addWidget(m_following, 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("Synchronization Error Fault:"), this), 1, 0);
    grid->addWidget(m_synchronization, 1, 1);
    grid->addWidget(note, 2, 0, 1, 2);
    grid->addWidget(done, 3, 1);
}

} // namespace velmora::app
