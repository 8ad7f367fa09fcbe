// The parameter store and the block requests, against the simulated controller.
#include "config/ParameterStore.h"

#include "ControllerRig.h"
#include "config/ParameterCommands.h"

namespace velmora::config {
namespace {

using test::SampleSet;
using ParameterStoreTest = ControllerRig;

TEST_F(ParameterStoreTest, ReadAllTakesPayloadsInOrderWhateverTheEnvelope) {
    // With corrupt checksums from the simulated controller the read still succeeds, which shows
    // that reading does not validate the envelope. The order of the four requests is fixed by the
    // expected list.
    machine_->WithFaults([](sim::FaultInjector& f) { f.SetCorruptChecksums(true); });
    ASSERT_TRUE(store_.ReadAllParameters(*link_));
    EXPECT_EQ(requests_->Seen(),
              (std::vector<std::pair<int, int>>{{11, 30}, {11, 32}, {14, 30}, {10, 30}}));
    EXPECT_EQ(store_.read, SampleSet());
    EXPECT_EQ(store_.working, SampleSet());
}

TEST_F(ParameterStoreTest, ReadAllStopsAtTheFirstRefusal) {
    // The marked values tell a block that was left alone from one that was read. Both copies start
    // out equal, so either of them can be checked for any block.
    ParameterSet sentinel;
    sentinel.accessory.fSnapshotCaptureDelay = 9;
    sentinel.snModel.modelType = 9;
    store_.read = store_.working = sentinel;
    Refuse(14, 30);
    EXPECT_FALSE(store_.ReadAllParameters(*link_));
    // There is no rollback: blocks received before the refusal stay in both copies, while the
    // refused block and the one after it keep their old content. A caller that gets false may
    // therefore hold a mix of new and old blocks.
    EXPECT_EQ(store_.read.define, SampleSet().define);
    EXPECT_EQ(store_.working.tuning, SampleSet().tuning);
    EXPECT_EQ(store_.read.accessory, sentinel.accessory);
    EXPECT_EQ(store_.working.snModel, sentinel.snModel);
    // The refused request is counted too, so the three are the two axis blocks and the accessory
    // block.
    EXPECT_EQ(requests_->Seen().size(), 3u); // the SN/model block was not asked for
}

// Ties one write call to the command it must send, the block the simulated controller must hold
// afterwards and the bytes expected behind the envelope. The calls are held as functions because
// each block is written from a different part of the set.
struct WriteCase {
    const char* label;
    std::function<bool(link::LinkContext&, const ParameterSet&)> write;
    std::pair<int, int> command;
    BlockKind kind;
    std::uint32_t version;
    std::function<std::vector<std::uint8_t>(const ParameterSet&)> payload;
};

void PrintTo(const WriteCase& c, std::ostream* os) {
    *os << c.label;
}

// The parameter comes in through WithParamInterface because the rig is already a test fixture;
// TestWithParam would add a second testing::Test base.
class BlockWrites : public ParameterStoreTest, public testing::WithParamInterface<WriteCase> {};

TEST_P(BlockWrites, SendsTheWrappedBlockWithVersionAndChecksum) {
    const WriteCase& c = GetParam();
    ParameterSet set = SampleSet();
    // Changes to single axes make the define and tuning blocks differ from the plain sample, so
    // the block held afterwards must come from this set.
    set.tuning[2].fVelKp = 123.5f;
    set.define[1].uiPWMDutyMin = 17;
    ASSERT_TRUE(c.write(*link_, set));
    EXPECT_EQ(requests_->Seen().back(), c.command);
    // The third request byte is the argument. It matters here because command 10/31 writes the
    // SN/model block with 0 and erases it with 1.
    EXPECT_EQ(requests_->Last()[2], 0);
    // The vector needs a name of its own: the span below does not own its bytes and would dangle
    // over a temporary.
    const std::vector<std::uint8_t> held = Held(c.kind);
    const std::span<const std::uint8_t> block(held);
    EXPECT_EQ(qFromLittleEndian<quint32>(block.data()), c.version);
    EXPECT_EQ(qFromLittleEndian<quint32>(block.data() + 4), PayloadChecksum(block.subspan(8)));
    const auto payload = c.payload(set);
    // Passing both end iterators makes the lengths count as well, so a held block with extra bytes
    // at its end fails.
    EXPECT_TRUE(std::equal(payload.begin(), payload.end(), block.begin() + 8, block.end()));

    // Refusing the same command after a successful write shows that the result follows the
    // controller's answer.
    Refuse(c.command.first, c.command.second);
    EXPECT_FALSE(c.write(*link_, set));
}

// The codecs return arrays whose size depends on the record; copying them to a vector gives all
// cases one return type.
template <class A> std::vector<std::uint8_t> Vec(const A& a) {
    return {a.begin(), a.end()};
}

// The accessory block is the one with version 2, and the others have version 1. Wrapping adds the
// version, so the payload functions return the bare record or axis set bytes.
INSTANTIATE_TEST_SUITE_P(
    Blocks, BlockWrites,
    testing::Values(WriteCase{"SnModel",
                              [](auto& l, const auto& s) { return WriteSnModel(l, s.snModel); },
                              {10, 31},
                              BlockKind::SnModel,
                              1,
                              [](const ParameterSet& s) { return Vec(RecordBytes(s.snModel)); }},
                    WriteCase{"Define",
                              [](auto& l, const auto& s) { return WriteDefineSet(l, s.define); },
                              {11, 33},
                              BlockKind::Define,
                              1,
                              [](const ParameterSet& s) { return Vec(AxisSetBytes(s.define)); }},
                    WriteCase{"Tuning",
                              [](auto& l, const auto& s) { return WriteTuningSet(l, s.tuning); },
                              {11, 31},
                              BlockKind::Tuning,
                              1,
                              [](const ParameterSet& s) { return Vec(AxisSetBytes(s.tuning)); }},
                    WriteCase{"Accessory",
                              [](auto& l, const auto& s) { return WriteAccessory(l, s.accessory); },
                              {14, 31},
                              BlockKind::Accessory,
                              2,
                              [](const ParameterSet& s) { return Vec(RecordBytes(s.accessory)); }}),
    [](const auto& param) { return std::string(param.param.label); });

// Describes one erase: the call, the command with its argument, and a check that is run on the
// read copy and on the working copy.
struct EraseCase {
    const char* label;
    std::function<bool(ParameterStore&, link::LinkContext&)> erase;
    std::pair<int, int> command;
    std::uint8_t argument;
    std::function<void(const ParameterSet&)> checkCopies;
};

void PrintTo(const EraseCase& c, std::ostream* os) {
    *os << c.label;
}

class Erases : public ParameterStoreTest, public testing::WithParamInterface<EraseCase> {};

TEST_P(Erases, SetsBothCopiesThenSendsTheErase) {
    const EraseCase& c = GetParam();
    // Both copies start with sample values, so a copy that the erase missed would still show them.
    store_.read = store_.working = SampleSet();
    ASSERT_TRUE(c.erase(store_, *link_));
    EXPECT_EQ(requests_->Seen().back(), c.command);
    // The argument selects what is erased where a command is shared: 11/35 takes 2 for the define
    // set and 3 for the tuning set.
    EXPECT_EQ(requests_->Last()[2], c.argument);
    c.checkCopies(store_.read);
    c.checkCopies(store_.working);
}

INSTANTIATE_TEST_SUITE_P(
    Blocks, Erases,
    testing::Values(EraseCase{"SnModel",
                              [](auto& s, auto& l) { return s.EraseSnModel(l); },
                              {10, 31},
                              1,
                              [](const ParameterSet& s) { EXPECT_EQ(s.snModel, SnModelParams{}); }},
                    EraseCase{"Define",
                              [](auto& s, auto& l) { return s.EraseDefineSet(l); },
                              {11, 35},
                              2,
                              [](const ParameterSet& s) {
                                  // An erased define record is a default record with a PWM maximum
                                  // of 50, on all three axes. Comparing whole records also catches
                                  // any other field that was changed.
                                  for (const auto& axis : s.define) {
                                      AxisDefineParams expected;
                                      expected.uiPWMDutyMax = 50;
                                      EXPECT_EQ(axis, expected);
                                  }
                              }},
                    EraseCase{"Tuning",
                              [](auto& s, auto& l) { return s.EraseTuningSet(l); },
                              {11, 35},
                              3,
                              [](const ParameterSet& s) {
                                  // The tuning set follows the same pattern, with a filter
                                  // frequency of 1 as the value set on top of the defaults.
                                  for (const auto& axis : s.tuning) {
                                      AxisTuningParams expected;
                                      expected.uiLPFFreq = 1;
                                      EXPECT_EQ(axis, expected);
                                  }
                              }},
                    EraseCase{
                        "Accessory",
                        [](auto& s, auto& l) { return s.EraseAccessory(l); },
                        {14, 33},
                        1,
                        [](const ParameterSet& s) { EXPECT_EQ(s.accessory, AccessoryParams{}); }}),
    [](const auto& param) { return std::string(param.param.label); });

TEST_F(ParameterStoreTest, AreaRequestsAndTheirArguments) {
    struct Case {
        std::function<bool(link::LinkContext&)> call;
        std::pair<int, int> command;
        std::uint8_t argument;
    };
    // Storing written blocks uses 11/35 again, this time with argument 0, so a wrong argument here
    // would ask for one of the erases above. These calls take the link alone and leave the store
    // out.
    for (const Case& c :
         {Case{EraseVolumeArea, {11, 16}, 1}, Case{EraseUserArea, {10, 62}, 1},
          Case{StoreWrittenBlocks, {11, 35}, 0}, Case{ReloadConfiguration, {11, 34}, 0}}) {
        ASSERT_TRUE(c.call(*link_));
        EXPECT_EQ(requests_->Seen().back(), c.command);
        EXPECT_EQ(requests_->Last()[2], c.argument);
    }
}

} // namespace
} // namespace velmora::config
