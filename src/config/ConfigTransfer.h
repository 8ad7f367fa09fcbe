#pragma once

// The window-free steps of loading a configuration file into the controller: what would be
// written and the report of it, the writes in their order with the message of each refusal, and
// the check that what was written reads back.

#include "config/ConfigXml.h"
#include "config/ParameterStore.h"
#include "config/SpiHeader.h"

#include <QStringList>

namespace velmora::config {

struct LoadPlan {
    ParameterSet before; // the working blocks before the file was applied
    ParameterSet after;  // the blocks to write
    BlockSelection blocks;
    QString report; // change report of before -> after; empty when nothing compared differs
    // Nothing to write: every block to write equals the controller's (the SN/model block from
    // machineName on, as the serial number never comes from an XML file).
    bool unchanged = false;
    // A binary file's blocks are independent: each valid one is written whatever the controller
    // said to the others. An XML load stops at the first refusal.
    bool writeEveryBlock = false;
};

// Applies an XML configuration to the working copies (all sections). The new SN/model block
// keeps the machine's serial number and is marked as an engineering model. On failure the
// working copies are left as they were.
ConfigReadResult PlanXmlLoad(ParameterStore& store, const xmlc::Document& roots, LoadPlan& plan);

// The valid blocks of a binary configuration replace the read and working copies; the
// SN/model block (serial number and dates included) comes from the file as it is.
LoadPlan PlanSpiHeaderLoad(ParameterStore& store, const SpiHeaderBlocks& file);

struct TransferOutcome {
    bool ok = true;
    // For the user: the first refusal's text when the load stops there, else every refusal's
    // text with the controller's status, one a line.
    QString message;
    QStringList refusals; // each refused block's text with the controller's status
};

// Writes the planned blocks in the order SN/model, define set, tuning set, accessory ("Failed to
// set SN Params", "Failed to set define params", "Failed to set tuning params", "Failed to set
// accessory params" for a refusal), stopping at the first refusal unless the plan writes every
// block. The store's SN/model copies follow a successful SN/model write.
TransferOutcome WritePlan(link::LinkContext& link, ParameterStore& store, const LoadPlan& plan);

// Reads the written blocks back and names every field (as "x-axis fVelKp") whose value differs
// from what was written; one entry naming the block when it could not be read.
QStringList FieldsNotTaken(link::LinkContext& link, const LoadPlan& plan);

} // namespace velmora::config
