// The poll scheduler on real threads: a tick runs its steps in order, pause keeps the
// registration and resume restarts it, a new registration replaces the old one, and a set
// removed in the middle of a tick skips the steps not yet begun without the caller waiting.
// Last, the Configuration view's poll set against the simulated controller.

#include "machine/polling/PollScheduler.h"

#include "PollingTestSupport.h"
#include "link/ControllerMessages.h"
#include "link/LinkContext.h"
#include "link/ReplyEvent.h"
#include "machine/RecordingCommandPort.h"
#include "machine/model/ControllerModel.h"
#include "machine/polling/PollSteps.h"
#include "sim/SimBackend.h"
#include "sim/SimulatedMachine.h"

#include <QCoreApplication>
#include <gtest/gtest.h>

namespace velmora::machine {
namespace {

using namespace std::chrono_literals;
using test::Gate;
using test::StepLog;
using test::WaitUntil;

// Lets PollScheduler tick on its own threads and reads from a StepLog which steps ran, using a
// Gate to hold a step still while the test pauses or removes its set. The last test follows a
// reply from the simulator as a Qt event through ModelFeeder into ControllerModel, whose signals
// are counted while PumpUntil runs the event loop. The step made here keeps a reference to the
// log, so the log must outlive the scheduler; the tests declare it first, which destroys it last.
PollScheduler::Step Logging(StepLog& log, std::string entry) {
    return [&log, entry = std::move(entry)] { log.Add(entry); };
}

TEST(PollSchedulerTest, EachTickRunsItsStepsInOrder) {
    StepLog log;
    PollScheduler polls;
    polls.SetPollSet("view", 1ms,
                     {Logging(log, "status"), Logging(log, "lights"), Logging(log, "platen")});
    EXPECT_TRUE(polls.HasPollSet("view"));
    ASSERT_TRUE(WaitUntil([&] { return log.Count("platen") >= 3; }));
    polls.RemovePollSet("view");
    const auto entries = log.Entries();
    const std::vector<std::string> tick{"status", "lights", "platen"};
    // The removal may cut the last tick short, so only full groups of three are compared: of ten
    // entries, 0 to 8 are checked and 9 is left out.
    for (std::size_t i = 0; i + 3 <= entries.size(); i += 3) {
        EXPECT_EQ(std::vector<std::string>(entries.begin() + static_cast<long>(i),
                                           entries.begin() + static_cast<long>(i) + 3),
                  tick)
            << "tick starting at entry " << i;
    }
}

// A slow read in a fast set runs on the first tick and then on every n-th.
TEST(PollSchedulerTest, AnEveryNthStepRunsOnTheFirstTickAndEveryNthAfter) {
    // With n = 1 every tick runs the step; with 10 only ticks 0, 10 and 20 of the 25 do. No
    // scheduler is needed, as the wrapped step counts its own calls.
    for (const int n : {1, 3, 10}) {
        std::vector<int> ran;
        int tick = 0;
        PollScheduler::Step step = EveryNthTick(n, [&] { ran.push_back(tick); });
        // The loop uses the outer tick instead of one of its own, because the step holds a
        // reference to it and records its value at the time of the call.
        for (tick = 0; tick < 25; ++tick) {
            step();
        }
        std::vector<int> expected;
        for (int t = 0; t < 25; t += n) {
            expected.push_back(t);
        }
        EXPECT_EQ(ran, expected) << n;
    }
}

TEST(PollSchedulerTest, PauseStopsTheTicksAndResumeRestartsThem) {
    StepLog log;
    Gate gate;
    // Atomic because the tick's thread reads it while the test's thread writes it.
    std::atomic<bool> gated{true};
    PollScheduler polls;
    polls.SetPollSet("view", 1ms,
                     {[&] {
                          log.Add("first");
                          if (gated.load()) {
                              gate.Arrive();
                          }
                      },
                      Logging(log, "second")});
    // Waits until the first step is really held. Without this, Pause could come before any tick
    // and the case of a tick under way would go untested.
    ASSERT_TRUE(gate.WaitArrived(1));
    // Pause must return while the step is still held: the gate is opened only further down, so a
    // Pause that waited for the tick would hang the test.
    polls.Pause(); // while the first step is held
    EXPECT_TRUE(polls.Paused());
    EXPECT_TRUE(polls.HasPollSet("view")) << "the registration stays";
    gated = false;
    gate.Open();
    std::this_thread::sleep_for(30ms); // thirty periods in which nothing may tick
    EXPECT_EQ(log.Entries(), std::vector<std::string>{"first"})
        << "the paused tick skipped its second step and no tick followed";

    polls.Resume();
    EXPECT_FALSE(polls.Paused());
    // Two entries of the second step show that whole ticks run again, not only the remainder of
    // the paused one.
    ASSERT_TRUE(WaitUntil([&] { return log.Count("second") >= 2; }));
}

TEST(PollSchedulerTest, ANewPollSetReplacesTheOwnersOldOne) {
    StepLog log;
    PollScheduler polls;
    polls.SetPollSet("view", 2ms, {Logging(log, "old")});
    ASSERT_TRUE(WaitUntil([&] { return log.Count("old") >= 2; }));
    polls.SetPollSet("view", 1ms, {Logging(log, "new")});
    ASSERT_TRUE(WaitUntil([&] { return log.Count("new") >= 2; }));
    log.Clear(); // an old tick that was in progress has ended by now
    // Three more ticks of the new set leave time for the old one to show itself, had its timer
    // survived the replacement.
    ASSERT_TRUE(WaitUntil([&] { return log.Count("new") >= 3; }));
    EXPECT_EQ(log.Count("old"), 0U);

    polls.SetPollSet("other", 1ms, {Logging(log, "other")});
    ASSERT_TRUE(WaitUntil([&] { return log.Count("other") >= 2; }))
        << "owners keep sets of their own";
    polls.SetPollSet("view", 1ms, {});
    EXPECT_FALSE(polls.HasPollSet("view")) << "an empty set removes the registration";
    EXPECT_TRUE(polls.HasPollSet("other"));
}

TEST(PollSchedulerTest, RemovalDuringATickDoesNotWaitAndSkipsTheRest) {
    StepLog log;
    Gate gate;
    // Held by pointer so that the test can destroy the scheduler at a chosen moment, before it
    // reads the log.
    auto polls = std::make_unique<PollScheduler>();
    polls->SetPollSet("view", 1ms,
                      {[&] {
                           log.Add("held");
                           gate.Arrive();
                       },
                       Logging(log, "after")});
    ASSERT_TRUE(gate.WaitArrived(1));
    polls->RemovePollSet("view"); // returns although the step is still held
    EXPECT_FALSE(polls->HasPollSet("view"));
    // The gate has to open before the scheduler is destroyed: the destructor joins the tick, which
    // cannot end while its step is held.
    gate.Open();
    polls.reset(); // joins the retired tick
    // "after" is missing although its tick had begun: the removal is noticed between two steps,
    // while a step already running is left to finish.
    EXPECT_EQ(log.Entries(), std::vector<std::string>{"held"});
}

// Stands in for the frame: hands every controller message to the model.
class ModelFeeder : public QObject {
public:
    // Keeps only a reference, so the model must outlive the feeder; the test declares the model
    // first.
    explicit ModelFeeder(ControllerModel& model) : model_(model) {}
    bool event(QEvent* event) override {
        const link::ReplyEvent* message = link::ReceiveControllerMessage(event);
        // Null means the event is not a controller message; it then goes to QObject so that
        // ordinary events keep working.
        if (message == nullptr) {
            return QObject::event(event);
        }
        model_.HandleReply(*message);
        return true;
    }

private:
    ControllerModel& model_;
};

// Plain waiting would not do here: the feeder receives its messages as events, which arrive only
// while this thread processes them. Returns false after 20 seconds; a condition that already holds
// returns true without processing anything.
bool PumpUntil(const std::function<bool()>& done) {
    const auto end = std::chrono::steady_clock::now() + 20s;
    while (!done()) {
        if (std::chrono::steady_clock::now() > end) {
            return false;
        }
        // Limited to 5 ms a round, so a steady flow of events cannot keep the condition and the
        // time limit from being checked.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        std::this_thread::sleep_for(1ms);
    }
    return true;
}

TEST(PollSchedulerTest, ConfigurationPollReachesTheModelFromTheSimulator) {
    const auto machine = sim::MakeRealTimeMachine();
    link::LinkContext link(sim::MakeSimBackend(machine));
    velmora::test::RecordingCommandPort commands;
    ControllerModel model(commands, [] { return Resolutions{}; });
    ModelFeeder feeder(model);
    int statuses = 0;
    int lights = 0;
    int platens = 0;
    std::optional<LightModules> lastLights;
    // The counters are connected before the link starts, so no early signal is missed.
    QObject::connect(&model, &ControllerModel::StatusReceived, [&] { ++statuses; });
    QObject::connect(&model, &ControllerModel::LightModulesReceived,
                     [&](const LightModules& modules) {
                         ++lights;
                         lastLights = modules;
                     });
    QObject::connect(&model, &ControllerModel::PlatenIdentityReceived, [&] { ++platens; });
    ASSERT_TRUE(link::StartLink(link, &feeder));
    ASSERT_TRUE(PumpUntil([&] { return model.LinkUp(); }));
    {
        // The inner block ends the scheduler, and with it the ticks, before StopLink runs: the
        // steps were built on this link and model and must not outlast them.
        PollScheduler polls;
        polls.SetPollSet("configuration", kConfigurationPollPeriod,
                         ConfigurationPollSteps(link, model));
        // Two of each kind show that the set repeats; one of each could come from a single tick.
        ASSERT_TRUE(PumpUntil([&] { return statuses >= 2 && lights >= 2 && platens >= 2; }));
    }
    // Stops the test if no light modules were kept, since the next check dereferences the
    // optional.
    ASSERT_TRUE(lastLights);
    // Each module is an optional of its own, so one channel without an answer fails the check even
    // when the message as a whole arrived.
    EXPECT_TRUE(std::all_of(lastLights->begin(), lastLights->end(), [](const auto& module) {
        return module.has_value();
    })) << "every channel answered";
    EXPECT_TRUE(model.State().HasStatus());
    link::StopLink(link);
}

} // namespace
} // namespace velmora::machine
