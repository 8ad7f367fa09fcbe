#include "app/views/testing/LightsPanel.h"

#include "machine/testing/TestingTips.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QVBoxLayout>
#include <array>

namespace velmora::app {

LightsPanel::LightsPanel(QWidget* parent) : QGroupBox(QStringLiteral("Lights"), parent) {
    auto* slider = new QSlider(Qt::Horizontal, this);
    slider->setObjectName(QStringLiteral("slider4016"));
    slider->setRange(0, 100);
    auto* value = new QLabel(QStringLiteral("0"), this);
    value->setObjectName(QStringLiteral("label4017"));
    auto* modules = new QComboBox(this);
    modules->setObjectName(QStringLiteral("combo4098"));
    modules->setMinimumContentsLength(12);
    auto* top = new QHBoxLayout;
    top->addWidget(modules);
    top->addWidget(slider, 1);
    top->addWidget(value);
    const std::array<std::pair<int, const char*>, 4> buttons = {{{4099, "Select All"},
                                                                 {5000, "Deselect All"},
                                                                 {5001, "Turn All Off"},
                                                                 {5002, "Reload Lights"}}};
    auto* actions = new QHBoxLayout;
    for (const auto& [id, text] : buttons) {
        auto* button = new QPushButton(QLatin1String(text), this);
        button->setObjectName(QStringLiteral("button%1").arg(id));
        button->setAutoDefault(false);
        actions->addWidget(button);
    }
    constexpr int kChannels = 40;
    constexpr int kColumns = 8;
    auto* channels = new QGridLayout;
    channels->setHorizontalSpacing(10);
    for (int channel = 0; channel < kChannels; ++channel) {
        auto* box =
            new QCheckBox(QStringLiteral("%1: ").arg(channel + 1, 2, 10, QLatin1Char('0')), this);
        box->setObjectName(QStringLiteral("check%1").arg(4058 + channel));
        auto* level = new QLabel(QStringLiteral("0"), this);
        level->setObjectName(QStringLiteral("label%1").arg(4018 + channel));
        auto* cell = new QHBoxLayout;
        cell->setSpacing(0);
        cell->addWidget(box);
        cell->addWidget(level, 1);
        channels->addLayout(cell, channel / kColumns, channel % kColumns);
    }
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addLayout(actions);
    layout->addLayout(channels);
    setEnabled(false);
    setToolTip(machine::NotYetWiredTip());
}

} // namespace velmora::app
