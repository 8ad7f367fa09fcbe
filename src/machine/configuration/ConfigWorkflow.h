#pragma once

#include <QString>
#include <cstdint>
#include <functional>

namespace velmora::link {
class LinkContext;
}
namespace velmora::config {
class ParameterStore;
}

namespace velmora::machine {

// The configuration transfers between the controller and files on the PC, as UI-free steps.
// The file choice and the messages are the caller's; what to say comes back as text.

struct WorkflowResult {
    bool ok = false;
    QString message; // for the user when not empty
};

// Reads the controller's blocks and writes them to path in the form its ending names. Another
// ending saves nothing and fails with a message that names the two endings.
WorkflowResult SaveConfigurationToFile(link::LinkContext& link, config::ParameterStore& store,
                                       const QString& path, const QString& productVersion);

// Shown the change report (raw text, empty for no changes); true to go on and write.
using ConfirmChanges = std::function<bool(const QString& report)>;

struct LoadResult {
    bool ok = false;
    bool wrote = false;
    QString message;  // a failure the user must see
    QString notTaken; // change report of written values the controller did not keep
};

// Loads an XML or binary configuration file into the controller. XML: the change report is
// confirmed first; the serial number is never taken from the file and the identity is marked as
// an engineering model; blocks are written SN/model, define, tuning, accessory, stopping at the
// first refusal. Binary: the valid blocks are written without a report. After writing, the
// blocks are read back and any value that did not take is reported.
LoadResult LoadConfigurationFromFile(link::LinkContext& link, config::ParameterStore& store,
                                     const QString& path, const ConfirmChanges& confirm);

// Save Configuration: whether the identity is already an engineering model (the question is
// skipped then), and the marking itself: engineering model from now on, without expiry, written
// and stored permanently.
bool IsEngineeringModel(const config::ParameterStore& store);
bool SaveAsEngineeringModel(link::LinkContext& link, config::ParameterStore& store,
                            std::uint32_t now);

struct DeleteRequest {
    bool snModel = false;
    bool define = false;
    bool tuning = false;
    bool accessory = false;
    bool volume = false;
    bool user = false;
    QString backupPath; // empty: no backup
};

// Writes the backup (when asked) and erases the checked areas in order; a backup that cannot be
// written erases nothing.
WorkflowResult DeleteConfiguration(link::LinkContext& link, config::ParameterStore& store,
                                   const DeleteRequest& request);

} // namespace velmora::machine
