#include "app/dialogs/EStopDialog.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QStyle>
#include <QVBoxLayout>

namespace velmora::app {

EStopDialog::EStopDialog(QWidget* parent) : QDialog(parent), text_(new QLabel(this)) {
    setWindowTitle(QStringLiteral("Emergency Stop Warning"));
    setObjectName(QStringLiteral("EStopDialog"));
    setModal(false);
    text_->setObjectName(QStringLiteral("text3962"));
    text_->setWordWrap(true);
    text_->setMinimumWidth(360);
    auto* icon = new QLabel(this);
    icon->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxWarning).pixmap(40, 40));
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, [this] {
        hide();
        emit ClearFaultsRequested();
    });
    connect(buttons, &QDialogButtonBox::rejected, this, &QWidget::hide);

    auto* row = new QHBoxLayout;
    row->addWidget(icon, 0, Qt::AlignTop);
    row->addWidget(text_, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(row);
    layout->addWidget(buttons);
}

void EStopDialog::SetText(const QString& text) {
    if (text == text_->text()) {
        return;
    }
    text_->setText(text);
    // The texts differ in length and the window may already be open: a wrapped label does not
    // grow its window by itself, so the window is fitted to each new text.
    layout()->activate();
    adjustSize();
}

QString EStopDialog::Text() const {
    return text_->text();
}

} // namespace velmora::app
