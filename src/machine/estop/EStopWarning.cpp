#include "machine/estop/EStopWarning.h"

namespace velmora::machine {

QString warningTextString(WarningText text) {
    switch (text) {
    case WarningText::PendantReleased:
        return QStringLiteral("The Emergency Stop button has been released.\nPlease ensure the "
                              "machine is in a safe condition before continuing!");
    case WarningText::ChassisReleased:
        return QStringLiteral("The Chassis Emergency Stop button has been released.\nPlease "
                              "ensure the machine is in a safe condition before continuing!");
    case WarningText::ReleaseBeforeClearing:
        return QStringLiteral("The Estop must be released before faults can be cleared");
    case WarningText::None:
        break;
    }
    return {};
}

void EStopWarning::show(WarningText text) {
    const std::lock_guard lock(m_mutex);
    if (!m_shown) {
        m_window.createWindow();
        m_shown = true;
    }
    if (m_text != text) {
        m_window.setWindowText(warningTextString(text));
        m_text = text;
    }
    m_window.showWindow();
}

void EStopWarning::close() {
    const std::lock_guard lock(m_mutex);
    if (!m_shown) {
        return;
    }
    m_shown = false;
    m_text = WarningText::None;
    m_window.destroyWindow();
}

bool EStopWarning::isShown() const {
    const std::lock_guard lock(m_mutex);
    return m_shown;
}

WarningText EStopWarning::shownText() const {
    const std::lock_guard lock(m_mutex);
    return m_text;
}

} // namespace velmora::machine
