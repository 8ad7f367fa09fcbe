#pragma once

#include "machine/estop/EStopWarning.h"

#include <vector>

namespace velmora::test {

// Records what the e-stop warning asks of its window, so tests see creations and text changes.
class RecordingWarningWindow : public machine::EStopWarningWindow {
public:
    void createWindow() override { ++created; }
    void setWindowText(const QString& text) override { texts.push_back(text); }
    void showWindow() override { ++shown; }
    void destroyWindow() override { ++destroyed; }

    int created = 0;
    int shown = 0;
    int destroyed = 0;
    std::vector<QString> texts;
};

} // namespace velmora::test
