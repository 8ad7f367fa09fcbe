// bench_hostile_xml: how long the XML reader takes to turn away hostile documents that are well
// formed (175,000 nested elements, 100,000 attributes on one element, both about 1.2 MB), next
// to the largest shape it accepts.
#include "xml/XmlReader.h"

#include <benchmark/benchmark.h>

namespace {

QByteArray Nested(int depth) {
    return QByteArray("<e>").repeated(depth) + QByteArray("</e>").repeated(depth);
}

QByteArray WithAttributes(int count) {
    QByteArray tag("<r");
    for (int i = 0; i < count; ++i) {
        tag += " a" + QByteArray::number(i) + "=\"" + QByteArray::number(i) + "\"";
    }
    return tag + "/>";
}

void Parse(benchmark::State& state, const QByteArray& document) {
    for (auto _ : state) {
        xmlc::Document roots;
        benchmark::DoNotOptimize(xmlc::ParseText(document, roots));
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * document.size());
}

void DeepNesting(benchmark::State& state) {
    Parse(state, Nested(static_cast<int>(state.range(0))));
}

void ManyAttributes(benchmark::State& state) {
    Parse(state, WithAttributes(static_cast<int>(state.range(0))));
}

} // namespace

BENCHMARK(DeepNesting)->Arg(xmlc::kMaxElementDepth)->Arg(175000)->Unit(benchmark::kMillisecond);
BENCHMARK(ManyAttributes)->Arg(256)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
