// The platen tuning dialog's rules against a recording command port: the edits filled from the
// record read, the record a save writes (time, markers, sum), edits refused before anything is
// written, the moves, and the indicators and access rule of the forwarded status.
#include "machine/platen/PlatenTuningPresenter.h"

#include "machine/CommandPort.h"
#include "machine/RecordingCommandPort.h"

#include <gtest/gtest.h>

namespace velmora::machine {
namespace {

constexpr std::uint32_t kNow = 0x6543'2100;

// The twelve closing and opening values all differ, so two fields exchanged on the way to the
// screen or back would fail a comparison.
records::PlatenParams Read() {
    records::PlatenParams p;
    p.closing = {40, 20, 80, 5, 3, 30};
    p.opening = {41, 21, 81, 6, 4, 31};
    p.acceleration = 200;
    p.currentLimit = 1500;
    // Any time other than kNow will do: a save that kept the old stamp would then be caught.
    p.writeTime = 1733011200;
    // The sum covers the other fields, so it is worked out last; changing a field afterwards means
    // calling this again.
    return records::WithPlatenChecksum(p);
}

class PlatenTuning : public ::testing::Test {
protected:
    // The texts go by field index, in the order Load shows them: six closing values, six opening
    // values, acceleration, current limit.
    void SetFields(const std::array<const char*, kPlatenFields>& texts) {
        for (std::size_t i = 0; i < kPlatenFields; ++i) {
            platen_.FieldEdited(i, QString::fromLatin1(texts[i]));
        }
    }

    test::RecordingCommandPort port_;
    bool access_ = true;
    // Declared last because members are built in declaration order and the presenter takes port_.
    // The access rule reads access_ when it is called, so a test can change the answer later.
    PlatenTuningPresenter platen_{port_, [this] { return access_; }, [] { return kNow; }};
};

TEST_F(PlatenTuning, LoadShowsTheRecordAndAFailedReadEmptiesTheEdits) {
    port_.platenTuning = Read();
    ASSERT_TRUE(platen_.Load());
    const std::array<QString, kPlatenFields> expected = {
        "40", "20", "80", "5", "3", "30", "41", "21", "81", "6", "4", "31", "200", "1500"};
    EXPECT_EQ(platen_.Screen().fields, expected);
    EXPECT_TRUE(platen_.Screen().message.isEmpty());

    port_.refused = {"platenread"};
    EXPECT_FALSE(platen_.Load());
    // A failed read also clears the values of the load before it, so an old record cannot be saved
    // as if it had just been read.
    EXPECT_EQ(platen_.Screen().fields, (std::array<QString, kPlatenFields>{}));
    EXPECT_EQ(platen_.Screen().message, "The platen parameters could not be read.");
    EXPECT_FALSE(platen_.Save()) << "empty edits are not written";
    EXPECT_FALSE(port_.writtenPlatenTuning.has_value());
}

TEST_F(PlatenTuning, SaveWritesTheEditsStampedAndSummed) {
    port_.platenTuning = Read();
    ASSERT_TRUE(platen_.Load());
    // Field 2 is the closing rapid value; 12.7 becomes 12, not 13.
    platen_.FieldEdited(2, "12.7"); // a fraction is cut off
    ASSERT_TRUE(platen_.Save());
    ASSERT_TRUE(port_.writtenPlatenTuning.has_value());
    // Starting from the loaded record and changing only the edit, the time and the sum also proves
    // that the other fields were written back untouched.
    records::PlatenParams expected = Read();
    expected.closing.rapid = 12;
    expected.writeTime = kNow;
    expected = records::WithPlatenChecksum(expected);
    EXPECT_EQ(*port_.writtenPlatenTuning, expected);
    EXPECT_EQ(platen_.Screen().message, "The platen parameters were written.");

    // All zero: the sum is the two markers and the two halves of the time.
    SetFields({"0", "0", "0", "0", "0", "0", "0", "0", "0", "0", "0", "0", "0", "0"});
    ASSERT_TRUE(platen_.Save());
    // With these numbers 2 + 0x2100 + 0x6543 = 0x8645, which fits in 16 bits, so the cast drops
    // nothing.
    EXPECT_EQ(port_.writtenPlatenTuning->checksum,
              static_cast<std::uint16_t>(2 + (kNow & 0xFFFF) + (kNow >> 16)));
    EXPECT_EQ(port_.writtenPlatenTuning->marker1, 1);
    EXPECT_EQ(port_.writtenPlatenTuning->marker2, 1);

    port_.refused = {"platenwrite"};
    EXPECT_FALSE(platen_.Save());
    EXPECT_EQ(platen_.Screen().message, "The controller did not take the platen parameters.");
}

TEST_F(PlatenTuning, AnEditOutsideItsFieldRefusesTheWholeWrite) {
    struct Case {
        std::size_t field;
        const char* text;
        const char* message;
    };
    // Fields 0 to 11 accept up to 255, the two after them up to 65535. The rows try a value just
    // above each limit, a negative one, text and an empty edit.
    const Case cases[] = {
        {0, "300", "Closing Near Limit: enter a number from 0 to 255."},
        {8, "-1", "Opening Rapid: enter a number from 0 to 255."},
        {5, "abc", "Closing Upper Limit: enter a number from 0 to 255."},
        {11, "", "Opening Upper Limit: enter a number from 0 to 255."},
        {kPlatenCurrentLimitField, "65536", "Current Limit: enter a number from 0 to 65535."},
        {kPlatenAccelerationField, "1e9", "Acceleration: enter a number from 0 to 65535."},
    };
    for (const Case& c : cases) {
        // Loading again restores the field the previous case spoiled, so one field at a time is
        // wrong and the message must name that one.
        port_.platenTuning = Read();
        ASSERT_TRUE(platen_.Load());
        platen_.FieldEdited(c.field, QString::fromLatin1(c.text));
        EXPECT_FALSE(platen_.Save()) << c.text;
        EXPECT_EQ(platen_.Screen().message, c.message);
        EXPECT_FALSE(port_.writtenPlatenTuning.has_value()) << c.text;
    }
}

TEST_F(PlatenTuning, MovesAndTheirRefusal) {
    EXPECT_TRUE(platen_.Move(PlatenMove::Open));
    EXPECT_TRUE(platen_.Move(PlatenMove::Close));
    EXPECT_TRUE(platen_.Move(PlatenMove::BackOff));
    // The log shows the number sent for each move: open is 1, close 0 and back off 2.
    EXPECT_EQ(port_.calls, (std::vector<std::string>{"platen 1", "platen 0", "platen 2"}));
    port_.refused = {"platen 1"};
    EXPECT_FALSE(platen_.Move(PlatenMove::Open));
    EXPECT_EQ(platen_.Screen().message,
              "The controller refused the move. If the platen is in fault, back it off (Backoff "
              "Platen), then clear the faults (Tools > Clear All Fault).");
    // 0x0005 sets bits 0 and 2. Once a fault is known, the refusal names it; the first refusal
    // above came before any status and could only give general advice.
    platen_.OnPlatenStatus(0, 0x0005); // In Fault, Limit
    EXPECT_FALSE(platen_.Move(PlatenMove::Open));
    EXPECT_EQ(platen_.Screen().message,
              "The controller refused the move (Platen fault: Limit). Back the platen off "
              "(Backoff Platen), then clear the faults (Tools > Clear All Fault).");
    EXPECT_TRUE(platen_.Move(PlatenMove::BackOff));
    // A move that is accepted clears the refusal left by the one before.
    EXPECT_EQ(platen_.Screen().message, "");
}

TEST_F(PlatenTuning, StatusWordsLightTheIndicatorsAndReapplyAccess) {
    using I = PlatenIndicator;
    // Bit i lights indicator i: 0x0015 is bits 0, 2 and 4 of the status row, 0x0085 bits 0, 2 and
    // 7 of the fault row.
    platen_.OnPlatenStatus(0x0015,
                           0x0085); // Closed, Settled, Operational; In Fault, Limit, UnConfig
    EXPECT_EQ(platen_.Screen().status,
              (std::array<I, 6>{I::Green, I::Neutral, I::Green, I::Neutral, I::Green, I::Neutral}));
    EXPECT_EQ(platen_.Screen().faults,
              (std::array<I, 8>{I::Red, I::Neutral, I::Red, I::Neutral, I::Neutral, I::Neutral,
                                I::Neutral, I::Red}));
    EXPECT_TRUE(platen_.Screen().parameterButtons);

    // The access rule is asked again when a status arrives, so the buttons follow a change of
    // access without a new load.
    access_ = false;
    link::MachineStatus status;
    status.platenStatus = 0x0002;
    platen_.OnStatus(status);
    EXPECT_FALSE(platen_.Screen().parameterButtons);
    EXPECT_EQ(platen_.Screen().status[1], I::Green);
    // The forwarded status has no fault bit set, so the red light of the earlier words must go
    // out.
    EXPECT_EQ(platen_.Screen().faults[0], I::Neutral);
}

} // namespace
} // namespace velmora::machine
