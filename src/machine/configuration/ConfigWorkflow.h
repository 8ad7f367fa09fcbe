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

class CommandPort;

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

// Save Configuration: the controller stores what it runs on (all four blocks) permanently, so
// that it survives a restart. Storing makes the machine an engineering model: the user is asked
// first unless it is one already.
inline const QString kEngineeringModelQuestion =
    QStringLiteral("Saving the configurations will set the machine as an engineering model.\n");

// Shown the question; true to go on.
using ConfirmStore = std::function<bool(const QString& question)>;

enum class StoreOutcome {
    Stored,
    Declined, // the question was answered no: nothing was written
    NotRead,  // the blocks could not be read: nothing was written
    Refused,  // the controller did not take the identity or the store
};

bool IsEngineeringModel(const config::ParameterStore& store);

// Reads the blocks through port (into store), asks unless the identity is an engineering model
// already, marks the identity as an engineering model from now on without expiry, writes it
// and has the controller store its blocks. An identity that could not be read is never written
// back: it would replace the machine's serial number and names with stale or empty ones.
StoreOutcome StoreConfiguration(CommandPort& port, config::ParameterStore& store, std::uint32_t now,
                                const ConfirmStore& confirm);

// What the user is told of an outcome other than Stored (empty for Declined).
QString StoreFailureText(StoreOutcome outcome);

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
