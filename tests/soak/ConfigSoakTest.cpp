// The fault soak of the configuration transfers: saving the controller's configuration to a
// file and loading one from a file into the controller (both forms, .configxml and
// .spiheader), with the controller unplugged, stalling, garbling, refusing or ignoring requests
// at random points. A save keeps the old file byte for byte or writes a whole new one that
// reads back; a load never reports as taken what the controller does not hold, and a refused
// block is not taken.

#include "config/ConfigTransfer.h"
#include "config/ConfigXml.h"
#include "config/ParameterCommands.h"
#include "config/ParameterStore.h"
#include "config/SpiHeader.h"
#include "machine/configuration/ConfigWorkflow.h"
#include "soak/SoakLoop.h"
#include "soak/SoakRig.h"
#include "support/TempDir.h"
#include "xml/XmlReader.h"

#include <QDir>
#include <QFile>
#include <array>
#include <gtest/gtest.h>

namespace velmora::soak {
namespace {

using namespace std::chrono_literals;

constexpr std::array kTransferFaults{
    SoakFault::Unplug,      SoakFault::Stall,  SoakFault::StallBurst, SoakFault::WrongEcho,
    SoakFault::WrongLength, SoakFault::Refuse, SoakFault::Ignore};

// The block writes, in the order a load sends them.
struct BlockWrite {
    const char* name;
    sim::CommandId command;
    bool (*same)(const config::ParameterSet&, const config::ParameterSet&);
};
constexpr std::array<BlockWrite, 4> kBlockWrites{{
    {"SN/model", {10, 31}, [](const auto& a, const auto& b) { return a.snModel == b.snModel; }},
    {"define", {11, 33}, [](const auto& a, const auto& b) { return a.define == b.define; }},
    {"tuning", {11, 31}, [](const auto& a, const auto& b) { return a.tuning == b.tuning; }},
    {"accessory",
     {14, 31},
     [](const auto& a, const auto& b) { return a.accessory == b.accessory; }},
}};

std::string Differing(const config::ParameterSet& a, const config::ParameterSet& b) {
    std::string names;
    for (const BlockWrite& w : kBlockWrites) {
        if (!w.same(a, b)) {
            names += (names.empty() ? "" : ", ") + std::string(w.name);
        }
    }
    return names;
}

QByteArray ReadBytes(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool IsXml(const QString& path) {
    return path.endsWith(QLatin1String("xml"));
}

// The configuration a file holds, when it reads back whole.
std::optional<config::ParameterSet> ReadBack(const QString& path) {
    config::ParameterSet set;
    if (IsXml(path)) {
        const config::ConfigReadResult read =
            config::ReadConfigurationFile(path, config::kAllSections, set);
        return read.ok && read.allFound ? std::optional(set) : std::nullopt;
    }
    config::SpiHeaderBlocks blocks;
    if (!config::ReadSpiHeaderFile(path, blocks) || !blocks.snModel || !blocks.define ||
        !blocks.tuning || !blocks.accessory) {
        return std::nullopt;
    }
    return config::ParameterSet{*blocks.snModel, *blocks.define, *blocks.tuning, *blocks.accessory};
}

// A configuration that differs from current in every block.
config::ParameterSet Changed(config::ParameterSet set, std::mt19937& rng) {
    std::uniform_int_distribution<int> step(1, 9);
    for (auto& axis : set.define) {
        // Another value from 40 to 89, whatever the old one was.
        axis.uiPWMDutyMax = 40U + (axis.uiPWMDutyMax + static_cast<std::uint32_t>(step(rng))) % 50U;
    }
    for (auto& axis : set.tuning) {
        axis.fVelKp += static_cast<float>(step(rng)) * 0.5f;
    }
    set.accessory.fSnapshotCaptureDelay += static_cast<float>(step(rng)) * 0.25f;
    set.snModel.setDate += static_cast<std::uint32_t>(step(rng));
    set.snModel.parameterSetVersion[1] =
        static_cast<std::uint16_t>(set.snModel.parameterSetVersion[1] + step(rng));
    return set;
}

bool WriteFile(const QString& path, const config::ParameterSet& set) {
    return IsXml(path)
               ? config::WriteConfiguration(path, config::kAllSections, set, QStringLiteral("soak"))
               : config::WriteSpiHeader(path, {set.snModel, set.define, set.tuning, set.accessory});
}

// A configuration file in dir, XML or binary at random.
QString DrawConfigPath(std::mt19937& rng, const test::TempDir& dir) {
    return dir.File(std::bernoulli_distribution(0.5)(rng) ? QStringLiteral("machine.configxml")
                                                          : QStringLiteral("machine.spiheader"));
}

ScenarioResult SaveUnderFaults(std::mt19937& rng, std::string& plan) {
    ScenarioResult result;
    SoakRig rig(static_cast<std::uint32_t>(rng()));
    const test::TempDir dir;
    const QString path = DrawConfigPath(rng, dir);
    const bool oldFile = std::bernoulli_distribution(0.7)(rng);
    // Four block reads and their retries.
    const std::vector<Strike> strikes = DrawStrikes(rng, std::span(kTransferFaults).first(6), 7,
                                                    std::uniform_int_distribution(1, 2)(rng));
    const std::chrono::milliseconds replugDelay(std::uniform_int_distribution(0, 250)(rng));
    plan = std::string(IsXml(path) ? "save .configxml" : "save .spiheader") +
           (oldFile ? " over an older file; " : " to a new file; ") + DescribeStrikes(strikes) +
           "; replug after " + std::to_string(replugDelay.count()) + " ms";
    if (!rig.Start()) {
        result.broken.emplace_back("the link did not come up before any fault");
        return result;
    }
    // The tool's copies as a connection leaves them: read once without faults.
    config::ParameterStore store;
    store.ReadAllParameters(rig.Link());
    QByteArray old;
    if (oldFile) {
        // The older file holds another configuration, so that a new file shows.
        if (!WriteFile(path, Changed(store.read, rng))) {
            result.broken.emplace_back("the older file could not be prepared");
            return result;
        }
        old = ReadBytes(path);
    }

    rig.Tap().Arm(strikes, replugDelay);
    const machine::WorkflowResult saved =
        machine::SaveConfigurationToFile(rig.Link(), store, path, QStringLiteral("soak"));
    result.hits = rig.Tap().Hits();
    if (!rig.Settle()) {
        result.broken.emplace_back("the link was not up again 10 s after the faults ended");
    }
    const std::vector<std::string> link = rig.LinkInvariants(LossesIn(result.hits));
    result.broken.insert(result.broken.end(), link.begin(), link.end());

    const QStringList left = QDir(dir.Path()).entryList(QDir::Files | QDir::Hidden);
    if (left.size() > (oldFile || saved.ok ? 1 : 0)) {
        result.broken.push_back("files left beside the saved one: " +
                                left.join(QLatin1Char(' ')).toStdString());
    }
    if (!saved.ok) {
        if (ReadBytes(path) != old || QFile::exists(path) != oldFile) {
            result.broken.emplace_back("a failed save changed the file");
        }
        return result;
    }
    const std::optional<config::ParameterSet> file = ReadBack(path);
    if (!file) {
        result.broken.emplace_back("the saved file does not read back whole");
        return result;
    }
    // The reads before the save take no result, as the tool always did: a struck read leaves
    // the copies of the last good read in the file. Counted, not an invariant.
    const std::optional<config::ParameterSet> controller = rig.ControllerBlocks();
    if (!IsXml(path) && controller && !(*file == *controller)) {
        (result.hits.empty() ? result.broken : result.notes)
            .push_back("saved file differs from the controller in " +
                       Differing(*file, *controller));
    }
    return result;
}

ScenarioResult LoadUnderFaults(std::mt19937& rng, std::string& plan) {
    ScenarioResult result;
    SoakRig rig(static_cast<std::uint32_t>(rng()));
    const test::TempDir dir;
    const QString path = DrawConfigPath(rng, dir);
    // Four reads, four writes, four reads back, and retries.
    const std::vector<Strike> strikes =
        DrawStrikes(rng, kTransferFaults, 14, std::uniform_int_distribution(1, 3)(rng));
    const std::chrono::milliseconds replugDelay(std::uniform_int_distribution(0, 250)(rng));
    plan = std::string(IsXml(path) ? "load .configxml; " : "load .spiheader; ") +
           DescribeStrikes(strikes) + "; replug after " + std::to_string(replugDelay.count()) +
           " ms";
    if (!rig.Start()) {
        result.broken.emplace_back("the link did not come up before any fault");
        return result;
    }
    config::ParameterStore store;
    const std::optional<config::ParameterSet> before = rig.ControllerBlocks();
    if (!before || !store.ReadAllParameters(rig.Link()) ||
        !WriteFile(path, Changed(*before, rng))) {
        result.broken.emplace_back("the file to load could not be prepared");
        return result;
    }
    // What the controller must hold after a load that took everything: the file's blocks as
    // the load plans them from the controller's configuration.
    config::ParameterSet expected;
    if (IsXml(path)) {
        config::ParameterStore planned = store;
        xmlc::Document roots;
        config::LoadPlan loadPlan;
        if (!xmlc::ParseFile(path, roots) || !config::PlanXmlLoad(planned, roots, loadPlan).ok) {
            result.broken.emplace_back("the file to load does not plan");
            return result;
        }
        expected = loadPlan.after;
    } else {
        expected = *ReadBack(path);
    }

    rig.Tap().Arm(strikes, replugDelay);
    const machine::LoadResult loaded = machine::LoadConfigurationFromFile(
        rig.Link(), store, path, [](const QString&) { return true; });
    result.hits = rig.Tap().Hits();
    if (!rig.Settle()) {
        result.broken.emplace_back("the link was not up again 10 s after the faults ended");
    }
    const std::vector<std::string> link = rig.LinkInvariants(LossesIn(result.hits));
    result.broken.insert(result.broken.end(), link.begin(), link.end());

    const std::optional<config::ParameterSet> after = rig.ControllerBlocks();
    if (!after) {
        result.broken.emplace_back("the controller's blocks do not read after the faults");
        return result;
    }
    if (loaded.ok && loaded.notTaken.isEmpty() && !(*after == expected)) {
        result.broken.push_back("the load reported everything taken, but the controller "
                                "holds other values in " +
                                Differing(*after, expected));
    }
    if (!loaded.ok && loaded.message.isEmpty()) {
        result.broken.emplace_back("the load failed without a message");
    }
    for (const BlockWrite& w : kBlockWrites) {
        if (!HitBy(result.hits, SoakFault::Refuse, w.command)) {
            continue;
        }
        if (loaded.ok) {
            result.broken.push_back(std::string("the load reported success although the ") +
                                    w.name + " write was refused");
        }
        if (!w.same(*after, *before)) {
            result.broken.push_back(std::string("the refused ") + w.name +
                                    " block was taken by the controller");
        }
    }
    if (loaded.ok && !loaded.notTaken.isEmpty()) {
        result.notes.emplace_back("loads that reported values not taken");
    }
    return result;
}

TEST(FaultSoak, ConfigurationSave) {
    RunSoakArea("save", SaveUnderFaults);
}

TEST(FaultSoak, ConfigurationLoad) {
    RunSoakArea("load", LoadUnderFaults);
}

} // namespace
} // namespace velmora::soak
