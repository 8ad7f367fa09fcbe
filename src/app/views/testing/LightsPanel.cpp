/*
 * Builds the lights controls and keeps them in step with a presenter that holds the selection,
 * slider and channel state. Module choices, slider moves and the action buttons call the presenter
 * and then Draw, which copies its screen back into the widgets. The owning view calls Show to
 * enable or disable the whole group and redraw it. Since Draw writes to the same widgets that
 * report user input, its writes must not come back as input.
 */
#include "app/views/testing/LightsPanel.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFontMetrics>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSlider>
#include <QVBoxLayout>
#include <functional>

namespace velmora::app {

LightsPanel::LightsPanel(machine::LightsPresenter& presenter, QWidget* parent)
    : QGroupBox(QStringLiteral("Lights"), parent), presenter_(presenter) {
    slider_ = new QSlider(Qt::Horizontal, this);
    slider_->setObjectName(QStringLiteral("slider4016"));
    sliderText_ = new QLabel(QStringLiteral("0"), this);
    sliderText_->setObjectName(QStringLiteral("label4017"));
    // Reserves room for six digits so the slider does not change width as the number beside it
    // grows.
    sliderText_->setMinimumWidth(QFontMetrics(font()).horizontalAdvance(QStringLiteral("000000")));
    modules_ = new QComboBox(this);
    modules_->setObjectName(QStringLiteral("combo4098"));
    modules_->setMinimumContentsLength(18);
    auto* top = new QHBoxLayout;
    top->addWidget(modules_);
    top->addWidget(slider_, 1);
    top->addWidget(sliderText_);

    // Qt emits activated for a user's choice and not for setCurrentIndex, so Draw can set the
    // index without selecting a module again.
    connect(modules_, &QComboBox::activated, this, [this](int index) {
        presenter_.SelectModule(index);
        Draw();
    });
    // Unlike activated, valueChanged also fires when code moves the slider, which is why Draw
    // blocks the slider's signals.
    connect(slider_, &QSlider::valueChanged, this, [this](int position) {
        presenter_.SliderMoved(position);
        Draw();
    });

    using machine::LightsPresenter;
    const std::array<std::tuple<int, const char*, void (LightsPresenter::*)()>, 4> buttons = {{
        {4099, "Select All", &LightsPresenter::SelectAll},
        {5000, "Deselect All", &LightsPresenter::DeselectAll},
        {5001, "Turn All Off", &LightsPresenter::TurnAllOff},
        {5002, "Reload Lights", &LightsPresenter::Reload},
    }};
    auto* actions = new QHBoxLayout;
    for (const auto& [id, text, action] : buttons) {
        auto* button = new QPushButton(QLatin1String(text), this);
        button->setObjectName(QStringLiteral("button%1").arg(id));
        button->setAutoDefault(false);
        // The member pointer is copied into the lambda because the table is local to the
        // constructor, while clicks arrive after it has returned. C++17 does not allow capturing a
        // structured binding by its plain name, hence the action = action form.
        connect(button, &QPushButton::clicked, this, [this, action = action] {
            std::invoke(action, presenter_);
            Draw();
        });
        actions->addWidget(button);
    }

    constexpr int kColumns = 6;
    const int valueWidth = QFontMetrics(font()).horizontalAdvance(QStringLiteral("00000"));
    auto* channels = new QGridLayout;
    channels->setHorizontalSpacing(10);
    // Channels count from 0 but are labelled from 1. Channel 7 becomes "08: " with the names
    // check4065 and label4025, and lands in row 7 / 6 = 1, column 7 % 6 = 1.
    for (std::size_t channel = 0; channel < boxes_.size(); ++channel) {
        const int number = static_cast<int>(channel);
        auto* box =
            new QCheckBox(QStringLiteral("%1: ").arg(number + 1, 2, 10, QLatin1Char('0')), this);
        box->setObjectName(QStringLiteral("check%1").arg(4058 + number));
        // The clicked signal is not emitted by setChecked, so Draw can update the boxes without
        // signal blockers.
        connect(box, &QCheckBox::clicked, this,
                [this, channel](bool checked) { presenter_.ChannelToggled(channel, checked); });
        auto* value = new QLabel(QStringLiteral("0"), this);
        value->setObjectName(QStringLiteral("label%1").arg(4018 + number));
        value->setMinimumWidth(valueWidth);
        boxes_[channel] = box;
        values_[channel] = value;
        auto* cell = new QHBoxLayout;
        cell->setSpacing(0);
        cell->addWidget(box);
        cell->addWidget(value, 1);
        channels->addLayout(cell, number / kColumns, number % kColumns);
    }
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addLayout(actions);
    layout->addLayout(channels);
    // Starts disabled, and comes last because Draw needs every box and value label in place.
    Show(false, {});
}

void LightsPanel::Show(bool connected, const QString& why) {
    // Disabling the group disables its children too; a child that Draw enables meanwhile stays
    // unusable until the group is enabled.
    setEnabled(connected);
    setToolTip(connected ? QString() : why);
    Draw();
}

void LightsPanel::Draw() {
    const machine::LightsScreen& screen = presenter_.Screen();
    QStringList shown;
    for (int i = 0; i < modules_->count(); ++i) {
        shown.append(modules_->itemText(i));
    }
    {
        const QSignalBlocker quiet(modules_);
        // The list is rebuilt only when its texts differ, so the frequent redraws do not clear an
        // unchanged list.
        if (shown != screen.modules) {
            modules_->clear();
            modules_->addItems(screen.modules);
        }
        modules_->setCurrentIndex(screen.moduleIndex);
    }
    {
        // Without the blocker a redraw would act like a user's move: if the slider stood at 80 and
        // the maximum fell to 50, setRange would emit 50, calling SliderMoved and Draw again from
        // inside this one.
        const QSignalBlocker quiet(slider_);
        // The range must precede the value, because setValue clamps to the current range: 150 set
        // while the maximum is still 99 would end up as 99.
        slider_->setRange(screen.sliderMinimum, screen.sliderMaximum);
        slider_->setSingleStep(screen.sliderSingleStep);
        slider_->setPageStep(screen.sliderPageStep);
        slider_->setValue(screen.sliderPosition);
    }
    slider_->setEnabled(screen.sliderEnabled);
    slider_->setToolTip(screen.channelsWhy);
    sliderText_->setText(screen.sliderText);
    // Box, value label and screen entries share one channel index, so the screen must supply an
    // entry for each box.
    for (std::size_t i = 0; i < boxes_.size(); ++i) {
        boxes_[i]->setChecked(screen.checked[i]);
        boxes_[i]->setEnabled(screen.channelEnabled[i]);
        boxes_[i]->setToolTip(screen.channelsWhy);
        values_[i]->setText(screen.valueTexts[i]);
        values_[i]->setEnabled(screen.channelEnabled[i]);
    }
}

} // namespace velmora::app
