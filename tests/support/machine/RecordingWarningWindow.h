#pragma once

#include "machine/estop/EStopWarning.h"

#include <vector>

namespace velmora::test {

// Records what the e-stop warning asks of its window, so tests see creations and text changes.
class RecordingWarningWindow : public machine::EStopWarningWindow {
public:
    void CreateWindow() override { ++created; }
    void SetWindowText(const QString& text) override { texts.push_back(text); }
    void ShowWindow() override { ++shown; }
    void DestroyWindow() override { ++destroyed; }

    int created = 0;
    int shown = 0;
    int destroyed = 0;
    std::vector<QString> texts;
};

} // namespace velmora::test
