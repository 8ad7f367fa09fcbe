/*
 * Reaches modal dialogs from outside the call that opened them: timers tick every 10 ms in the
 * dialog's event loop and look at the active modal widget. One helper hands a matching dialog to a
 * callback once, another accepts message boxes for as long as its guard lives.
 */
#include "DialogAnswers.h"

#include <QApplication>
#include <QFileDialog>
#include <QLineEdit>

namespace velmora::test {

std::unique_ptr<QTimer> AnswerNextDialog(const char* className,
                                         std::function<void(QWidget*)> answer) {
    auto timer = std::make_unique<QTimer>();
    QTimer* raw = timer.get();
    // The timer stops before the answer runs, as the answer may itself spin an event loop, where
    // another tick would answer the same dialog twice.
    QObject::connect(raw, &QTimer::timeout, raw, [raw, className, answer] {
        QWidget* modal = QApplication::activeModalWidget();
        if (modal != nullptr && modal->inherits(className)) {
            raw->stop();
            answer(modal);
        }
    });
    timer->start(10);
    return timer;
}

void AcceptFile(QWidget* fileDialog, const QString& path) {
    auto* dialog = qobject_cast<QFileDialog*>(fileDialog);
    dialog->selectFile(path);
    if (auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))) {
        name->setText(path);
    }
    static_cast<QDialog*>(dialog)->accept(); // QFileDialog::accept is protected
}

struct MessageBoxCatcher::State {
    QStringList texts;
    QList<QMessageBox::Icon> icons;
    QTimer timer;
};

MessageBoxCatcher::MessageBoxCatcher() : state_(std::make_shared<State>()) {
    // The timer lives inside State, so a shared pointer captured here would form a cycle and State
    // would never be freed.
    std::weak_ptr<State> weak = state_;
    QObject::connect(&state_->timer, &QTimer::timeout, [weak] {
        const auto state = weak.lock();
        if (!state) {
            return;
        }
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            state->texts << box->text();
            state->icons << box->icon();
            box->accept();
        }
    });
    state_->timer.start(10);
}

MessageBoxCatcher::~MessageBoxCatcher() {
    state_->timer.stop();
}

QStringList MessageBoxCatcher::Texts() const {
    return state_->texts;
}

QList<QMessageBox::Icon> MessageBoxCatcher::Icons() const {
    return state_->icons;
}

} // namespace velmora::test
