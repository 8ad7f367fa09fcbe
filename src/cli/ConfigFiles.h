#pragma once

// Configuration files of either form for the command line: read into a parameter set with the
// blocks the file really holds, and written by the form their path names.

#include "config/ConfigTransfer.h"
#include "config/FileComparison.h"

#include <QString>

namespace velmora::cli {

struct ConfigurationFile {
    config::ParameterSet set;      // blocks the file lacks stay zero
    config::BlockSelection blocks; // the blocks the file holds (valid ones, for .spiheader)
    bool allFound = true;          // .configxml: every expected element was there
    // The file applied over another set as a load applies it: the .configxml's elements, or
    // the .spiheader's valid blocks.
    config::FileOverSet over;
};

// Reads a .configxml or .spiheader file (decided by the path's end, ignoring case). A
// .configxml file gives all four blocks with the SN/model block as written in the file.
bool ReadConfigurationFile(const QString& path, ConfigurationFile& file, QString& error);

// Writes set as a .configxml (every section) or .spiheader (all four blocks) file in one step.
bool WriteConfigurationFile(const QString& path, const config::ParameterSet& set, QString& error);

} // namespace velmora::cli
