#pragma once

// Answers for the modal dialogs a test's click opens: the test arms one before the click, the
// answer runs inside the dialog's own event loop. Needs only Qt Widgets, so the component tests
// use it without the application.

#include <QList>
#include <QMessageBox>
#include <QStringList>
#include <QTimer>
#include <functional>
#include <memory>

namespace velmora::test {

// Answers the next modal dialog of the class named (polling until it shows) while the returned
// watcher lives.
[[nodiscard]] std::unique_ptr<QTimer> AnswerNextDialog(const char* className,
                                                       std::function<void(QWidget*)> answer);
// Accepts every message box that shows until the returned guard dies, keeping their texts.
class MessageBoxCatcher {
public:
    MessageBoxCatcher();
    ~MessageBoxCatcher();
    QStringList Texts() const;
    QList<QMessageBox::Icon> Icons() const;

private:
    struct State;
    std::shared_ptr<State> state_;
};

} // namespace velmora::test
