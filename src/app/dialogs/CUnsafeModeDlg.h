#pragma once

#include <QDialog>

class QPushButton;

namespace velmora::link {
class LinkContext;
}
namespace velmora::config {
class ParameterStore;
}

namespace velmora::app {

// Turns off the following-error and synchronization-error faults until the machine restarts.
class CUnsafeModeDlg : public QDialog {
    Q_OBJECT
public:
    CUnsafeModeDlg(link::LinkContext& link, config::ParameterStore& store,
                   QWidget* parent = nullptr);

    QPushButton* followingButton() const { return m_following; }
    QPushButton* synchronizationButton() const { return m_synchronization; }

private:
    link::LinkContext& m_link;
    config::ParameterStore& m_store;
    QPushButton* m_following;
    QPushButton* m_synchronization;
};

} // namespace velmora::app
