/*
 * Turns the state of unstored tuning into a modal question and the click into a yes or no for the
 * caller. The tuning object decides whether to ask and supplies the texts, the message box
 * collects the answer, and the frame's transfer workflow does the storing, its result becoming the
 * return value.
 */
#include "app/UnstoredTuningQuestion.h"

#include "app/CMainFrame.h"
#include "app/DesktopTransferWorkflow.h"

#include <QMessageBox>
#include <QPushButton>

namespace velmora::app {

bool SettleUnstoredTuning(CMainFrame& frame, machine::Leaving leaving) {
    machine::UnstoredTuning& unstored = frame.Unstored();
    const auto question = unstored.QuestionBefore(leaving, frame.State().LinkUp());
    if (!question) {
        return true;
    }
    QMessageBox box(QMessageBox::Warning, frame.windowTitle(), question->text,
                    QMessageBox::NoButton, &frame);
    box.setObjectName(QStringLiteral("unstoredTuningQuestion"));
    QPushButton* store = question->storeButton.isEmpty()
                             ? nullptr
                             : box.addButton(question->storeButton, QMessageBox::AcceptRole);
    QPushButton* discard = box.addButton(question->discardButton, QMessageBox::DestructiveRole);
    QPushButton* cancel = box.addButton(question->cancelButton, QMessageBox::RejectRole);
    // Without a store button the default falls to cancel, so a plain Enter does not discard.
    box.setDefaultButton(store != nullptr ? store : cancel);
    box.setEscapeButton(cancel);
    box.exec();
    if (box.clickedButton() == discard) {
        // Only leaving the Tuning view is reported back to the tuning object; other ways of
        // leaving just proceed.
        if (leaving == machine::Leaving::TuningView) {
            unstored.LeftUnstored();
        }
        return true;
    }
    // A store that did not happen (declined, refused) keeps the user where they were.
    return store != nullptr && box.clickedButton() == store && frame.Transfer().SaveConfiguration();
}

} // namespace velmora::app
