#pragma once

#include <QWidget>

namespace velmora::link {
class ReplyEvent;
}

namespace velmora::app {

class CMainFrame;

// A form view the frame shows. The frame forwards every controller message to the active view
// after handling it itself; views read the reply during the call and keep no pointer to it.
class CControllerView : public QWidget {
    Q_OBJECT
public:
    explicit CControllerView(CMainFrame& frame);

    // Registers with the frame and replays the last connect reply when the link is up.
    virtual void initialUpdate();
    // Ctrl+Alt+P: the frame has run the gate; the view enables what the unlock allows.
    virtual void engineeringUnlocked() {}
    // The axis Tools > Check Index Count reads for this view.
    void setIndexCountAxis(int axis) { m_indexCountAxis = axis; }
    int indexCountAxis() const { return m_indexCountAxis; }
    // File > Reload Firmware Configuration, as this view does it.
    virtual void reloadFirmwareConfiguration();
    // After a configuration was loaded into the controller.
    virtual void refreshAfterLoad() {}

protected:
    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    virtual void controllerMessage(const link::ReplyEvent& message) = 0;
    // The firmware upgrade's notice: 0 pauses polling, 1 and 2 resume it.
    virtual void upgradeNotify(int code) { (void)code; }

    CMainFrame& frame() const { return m_frame; }

private:
    CMainFrame& m_frame;
    int m_indexCountAxis = 0;
};

} // namespace velmora::app
