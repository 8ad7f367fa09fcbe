/*
 * Lays out a wrapping mark beside a store button and sets both from the values its owner passes to
 * Show. The row stores nothing itself: a click is only passed on as StoreRequested, and the owner
 * calls Show again when the state changes.
 */
#include "app/views/tuning/TuningStoreRow.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

namespace velmora::app {

TuningStoreRow::TuningStoreRow(QWidget* parent) : QWidget(parent) {
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    mark_ = new QLabel(this);
    mark_->setObjectName(QStringLiteral("labelStoreMark"));
    mark_->setWordWrap(true);
    // An orange that reads on light and dark palettes alike.
    mark_->setStyleSheet(QStringLiteral("QLabel { color: #c05000; font-weight: bold; }"));
    store_ = new QPushButton(QStringLiteral("Store in Controller..."), this);
    store_->setObjectName(QStringLiteral("buttonStoreInController"));
    store_->setAutoDefault(false);
    connect(store_, &QPushButton::clicked, this, &TuningStoreRow::StoreRequested);
    // The mark takes all spare width, which keeps the button at the right edge even when the mark
    // is empty.
    layout->addWidget(mark_, 1);
    layout->addWidget(store_);
}

void TuningStoreRow::Show(const QString& mark, bool storeEnabled, const QString& why) {
    // An unchanged mark leaves the label untouched, so Show can be called repeatedly.
    if (mark_->text() != mark) {
        mark_->setText(mark);
    }
    store_->setEnabled(storeEnabled);
    store_->setToolTip(storeEnabled ? QStringLiteral("Stores the configuration the controller "
                                                     "runs on, so that it survives a restart "
                                                     "(File > Save Configuration)")
                                    : why);
}

} // namespace velmora::app
