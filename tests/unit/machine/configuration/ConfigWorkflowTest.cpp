// The save-to-PC step as the desktop tool runs it, against real files in a fresh folder.
#include "machine/configuration/ConfigWorkflow.h"

#include "config/ParameterStore.h"
#include "link/LinkContext.h"
#include "machine/configuration/ConfigFileRules.h"
#include "sim/SimBackend.h"
#include "support/TempDir.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

namespace velmora::machine {
namespace {

// The form of a saved file follows the end of its name. A name with neither ending writes
// nothing, says so naming both endings, and does not become the remembered path; opening keeps
// every choice. (No controller answers here: a save writes the copies the store holds.)
TEST(ConfigWorkflowTest, SaveNeedsAConfigurationFileEnding) {
    link::LinkContext link(sim::MakeSimBackend(sim::MakeRealTimeMachine()));
    config::ParameterStore store;
    const test::TempDir dir;
    struct Case {
        const char* name;
        bool saved;
    };
    const Case cases[] = {
        {"sim-d.configxml", true}, {"SIM-D.XML", true}, {"sim-d.SpiHeader", true},
        {"sim-d.txt", false},      {"sim-d", false},    {"configxml.bak", false},
    };
    for (const Case& c : cases) {
        const QString path = dir.File(QLatin1String(c.name));
        const WorkflowResult result =
            SaveConfigurationToFile(link, store, path, QStringLiteral("test"));
        EXPECT_EQ(result.ok, c.saved) << c.name;
        EXPECT_EQ(QFile::exists(path), c.saved) << c.name;
        EXPECT_EQ(result.message.isEmpty(), c.saved) << c.name;
        if (!c.saved) {
            EXPECT_TRUE(result.message.contains(QLatin1String(c.name))) << c.name;
            EXPECT_TRUE(result.message.contains(QStringLiteral(".configxml"))) << c.name;
            EXPECT_TRUE(result.message.contains(QStringLiteral(".spiheader"))) << c.name;
        }
        EXPECT_EQ(RemembersChosenPath(FileDialogMode::Save, path), c.saved) << c.name;
        EXPECT_TRUE(RemembersChosenPath(FileDialogMode::Open, path)) << c.name;
    }
    EXPECT_EQ(QDir(dir.Path()).entryList(QDir::Files).size(), 3);
}

} // namespace
} // namespace velmora::machine
