#pragma once

// The XML configuration file (.configxml): a parameter set as a "re2-configuration" document,
// and applying such a document to a parameter set.

#include "config/ParameterSet.h"
#include "xml/XmlElement.h"

#include <QString>
#include <cstdint>

namespace velmora::config {

// Which parts of the set a document holds or a read applies.
using SectionMask = std::uint8_t;
inline constexpr SectionMask kSectionX = 0x01;
inline constexpr SectionMask kSectionY = 0x02;
inline constexpr SectionMask kSectionZ = 0x04;
inline constexpr SectionMask kSectionTuning = 0x10; // tuning fields inside the axis elements
// Define fields inside the axis elements, and the "machine" and "touch-probe" elements.
inline constexpr SectionMask kSectionDefine = 0x20;
inline constexpr SectionMask kSectionSnModel = 0x40;
inline constexpr SectionMask kAllSections = 0xFF;

inline constexpr char kConfigurationRoot[] = "re2-configuration";
// The maker's namespace written on the root; readers do not check it.
inline constexpr char kConfigurationNamespace[] = "urn:velmora:re2-configuration";

xmlc::Document BuildConfigurationDocument(const ParameterSet& set, SectionMask mask,
                                          const QString& productVersion);

// Writes the document in one step; false, with a message in error when given, when the file
// cannot be written (an existing file is then left as it was).
bool WriteConfiguration(const QString& path, SectionMask mask, const ParameterSet& set,
                        const QString& productVersion, QString* error = nullptr);

struct ConfigReadResult {
    bool ok = false;       // false: wrong root or a value that does not convert
    bool allFound = false; // every field of the requested sections had its element
    QString error;         // why ok is false
};

// Applies the document's values to set. Fields without an element keep their values; with the
// sn-model section the serial number is emptied and the names come only from the document.
// A failed read leaves set exactly as it was: values are applied to a scratch copy first.
ConfigReadResult ReadConfiguration(const xmlc::Document& roots, SectionMask mask,
                                   ParameterSet& set);

// Applies every element of the document's "sn-model" as written, the serial number, dates and
// engineering flag included, which ReadConfiguration leaves alone; for turning a document back
// into a complete block. False, with a message in error, on a value that does not convert or a
// name longer than 15 characters; sn is then unchanged.
bool ReadSnModelAsWritten(const xmlc::Document& roots, SnModelParams& sn, QString* error);

// Parses path and applies it as ReadConfiguration does.
ConfigReadResult ReadConfigurationFile(const QString& path, SectionMask mask, ParameterSet& set);

} // namespace velmora::config
