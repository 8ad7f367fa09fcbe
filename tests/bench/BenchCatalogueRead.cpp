// bench_catalogue_read: reading a built-in configuration into a parameter set (parse into the
// element tree, then apply through the bindings) against a bare QXmlStreamReader pass over the
// same document, which is the floor any reader built on it pays.
#include "config/ConfigXml.h"
#include "machine/catalogue/MachineModels.h"
#include "xml/XmlReader.h"

#include <QXmlStreamReader>
#include <benchmark/benchmark.h>

namespace {

QByteArray Document(int index) {
    const auto models = velmora::machine::MachineModels();
    return *velmora::machine::LoadBuiltInConfiguration(
        models[static_cast<std::size_t>(index)].configurationId);
}

void BareStreamPass(benchmark::State& state) {
    const QByteArray document = Document(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        QXmlStreamReader xml(document);
        qsizetype elements = 0;
        while (!xml.atEnd()) {
            if (xml.readNext() == QXmlStreamReader::StartElement) {
                ++elements;
            }
        }
        benchmark::DoNotOptimize(elements);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * document.size());
}

void ReadAndApply(benchmark::State& state) {
    const QByteArray document = Document(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        xmlc::Document roots;
        velmora::config::ParameterSet set;
        if (!xmlc::ParseText(document, roots) ||
            !velmora::config::ReadConfiguration(roots, velmora::config::kAllSections, set).ok) {
            state.SkipWithError("catalogue document did not read");
            break;
        }
        benchmark::DoNotOptimize(set);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * document.size());
}

// TR-11 (an older document with the retired element) and TR-60 (current layout).
BENCHMARK(BareStreamPass)->Arg(0)->Arg(14);
BENCHMARK(ReadAndApply)->Arg(0)->Arg(14);

} // namespace

BENCHMARK_MAIN();
