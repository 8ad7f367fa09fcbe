// Arbitrary .configxml bytes through the XML reader and the configuration reader. A read that
// fails must leave the blocks exactly as they were; a read that succeeds must write back into a
// document that reads again.
#include "config/ConfigXml.h"
#include "xml/SAXWriter.h"
#include "xml/XmlReader.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace velmora::config;
    xmlc::Document roots;
    const QByteArrayView bytes(data, static_cast<qsizetype>(size));
    if (!xmlc::ParseText(bytes, roots)) {
        return 0;
    }
    ParameterSet set;
    set.define[1].fMechanicalLead = 5;
    const ParameterSet before = set;
    const ConfigReadResult result = ReadConfiguration(roots, kAllSections, set);
    if (!result.ok) {
        if (!(set == before)) {
            std::abort();
        }
        return 0;
    }
    xmlc::Document again;
    if (!xmlc::ParseText(
            xmlc::SerializeDocument(BuildConfigurationDocument(set, kAllSections, "f")), again)) {
        std::abort();
    }
    ParameterSet reread = set;
    if (!ReadConfiguration(again, kAllSections, reread).ok) {
        std::abort();
    }
    return 0;
}
