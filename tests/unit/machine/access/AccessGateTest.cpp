// What the password prompts tell the user: a right password "Access granted", a wrong one
// "Wrong password" and nothing more, so the answer never hints at the password; a cancelled
// prompt (nothing typed) is told nothing.
#include "machine/access/AccessGate.h"

#include <gtest/gtest.h>

namespace velmora::machine {
namespace {

AccessGate::Checker Expecting(const char* password) {
    return [password](const QString& typed) { return typed == QLatin1String(password); };
}

TEST(AccessGateTest, PromptsSayWhetherThePasswordWasRight) {
    struct Step {
        bool unsafeMode;
        const char* typed;
        bool granted;
        const char* text;
        bool unlockedAfter;
    };
    const Step steps[] = {
        {false, "", false, "", false}, // cancelled: nothing to tell
        {false, "engineerin", false, "Wrong password", false},
        {true, "engineering", false, "Wrong password", false}, // each prompt its own password
        {true, "unsafe", true, "Access granted", false},       // unlocks nothing
        {false, "engineering", true, "Access granted", true},
        {false, "engineering", false, "Access granted", true}, // right, but already unlocked
        {false, "engineering2", false, "Wrong password", true},
    };
    AccessGate gate(Expecting("engineering"), Expecting("unsafe"));
    for (const Step& step : steps) {
        const QString typed = QLatin1String(step.typed);
        const AccessGate::Answer answer =
            step.unsafeMode ? gate.AnswerUnsafeMode(typed) : gate.AnswerEngineering(typed);
        EXPECT_EQ(answer.granted, step.granted) << step.typed;
        EXPECT_EQ(answer.text, QLatin1String(step.text)) << step.typed;
        EXPECT_EQ(gate.EngineeringUnlocked(), step.unlockedAfter) << step.typed;
    }
}

} // namespace
} // namespace velmora::machine
