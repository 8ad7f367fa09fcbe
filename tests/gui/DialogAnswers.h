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
// Chooses path in a file dialog and accepts it. selectFile alone leaves the name field as it
// is while the field has the focus (as it would a name being typed), which depends on when the
// window got activated; the field is therefore set too.
void AcceptFile(QWidget* fileDialog, const QString& path);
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
