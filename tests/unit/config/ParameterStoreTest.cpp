// The parameter store and the block requests, against a controller that keeps the four blocks
// and checks every check word (the link's scripted device).
#include "config/ParameterStore.h"

#include "SampleSet.h"
#include "config/BlockEnvelope.h"
#include "config/ParameterCommands.h"
#include "link/Commands.h"
#include "unit/link/LinkTestSupport.h"

#include <QtEndian>
#include <gtest/gtest.h>
#include <mutex>
#include <set>

namespace velmora::config {
namespace {

using link::testing::ScriptedAnswer;
using test::SampleSet;

// The controller's side: the four wrapped blocks, the requests seen, refusals on demand.
class BlockController {
public:
    explicit BlockController(link::test::FakeController& fake) {
        Serve(fake, 10, 30, sn_, 10, 31);
        Serve(fake, 11, 32, define_, 11, 33);
        Serve(fake, 11, 30, tuning_, 11, 31);
        Serve(fake, 14, 30, accessory_, 14, 31);
        for (const auto& [category, code] :
             {std::pair{11, 35}, std::pair{14, 33}, std::pair{11, 16}, std::pair{10, 62},
              std::pair{11, 34}}) {
            fake.Override(static_cast<std::uint8_t>(category), static_cast<std::uint8_t>(code),
                          [this](std::span<const std::uint8_t> request) {
                              return Answer(request, 32, [](auto&) {});
                          });
        }
    }

    void Refuse(int category, int code) {
        const std::lock_guard lock(mutex_);
        refused_.insert({category, code});
    }

    // Puts payload behind an envelope with a deliberately wrong checksum.
    template <std::size_t N, std::size_t M>
    void Hold(std::array<std::uint8_t, N>& block, const std::array<std::uint8_t, M>& payload) {
        static_assert(N == M + kEnvelopeSize);
        const std::lock_guard lock(mutex_);
        block.fill(0xCC);
        std::copy(payload.begin(), payload.end(), block.begin() + kEnvelopeSize);
    }

    std::array<std::uint8_t, 124> sn_{};
    std::array<std::uint8_t, 392> define_{};
    std::array<std::uint8_t, 392> tuning_{};
    std::array<std::uint8_t, 260> accessory_{};

    std::vector<std::pair<int, int>> Seen() const {
        const std::lock_guard lock(mutex_);
        return seen_;
    }
    std::vector<std::uint8_t> Last() const {
        const std::lock_guard lock(mutex_);
        return last_;
    }

private:
    template <std::size_t N>
    void Serve(link::test::FakeController& fake, int readCategory, int readCode,
               std::array<std::uint8_t, N>& block, int writeCategory, int writeCode) {
        fake.Override(static_cast<std::uint8_t>(readCategory), static_cast<std::uint8_t>(readCode),
                      [this, &block](std::span<const std::uint8_t> request) {
                          return Answer(request, 508, [&](std::vector<std::uint8_t>& reply) {
                              std::copy(block.begin(), block.end(), reply.begin() + 4);
                          });
                      });
        fake.Override(static_cast<std::uint8_t>(writeCategory),
                      static_cast<std::uint8_t>(writeCode),
                      [this, &block](std::span<const std::uint8_t> request) {
                          return Answer(request, 32, [&](auto&) {
                              if (request[2] == 1) {
                                  block.fill(0); // the erase form
                              } else {
                                  std::copy_n(request.begin() + 4, N, block.begin());
                              }
                          });
                      });
    }

    template <class Fill>
    ScriptedAnswer Answer(std::span<const std::uint8_t> request, std::size_t size, Fill fill) {
        const std::lock_guard lock(mutex_);
        seen_.emplace_back(request[0], request[1]);
        last_.assign(request.begin(), request.end());
        std::vector<std::uint8_t> reply(size, 0);
        reply[0] = request[0];
        reply[1] = request[1];
        if (refused_.count({request[0], request[1]}) != 0) {
            reply[3] = 1;
        } else {
            fill(reply);
        }
        return ScriptedAnswer::Reply(std::move(reply));
    }

    mutable std::mutex mutex_;
    std::set<std::pair<int, int>> refused_;
    std::vector<std::pair<int, int>> seen_;
    std::vector<std::uint8_t> last_;
};

class ParameterStoreTest : public testing::Test {
protected:
    void SetUp() override {
        auto backend = link::test::MakeDevice();
        script_ = backend.get();
        fake_ = std::make_unique<link::test::FakeController>(*script_);
        controller = std::make_unique<BlockController>(*fake_);
        link = std::make_unique<link::LinkContext>(std::move(backend), link::test::kVendor,
                                                   link::test::kProduct);
        ASSERT_EQ(link->device.Open(link::test::kVendor, link::test::kProduct), 0);
        link->connected.store(1);
        std::array<std::uint8_t, link::kLongReplySize> reply{};
        ASSERT_TRUE(link::CMD_CONNECT(*link, reply));
        link->connectionValue.store(
            link::ConnectionValueFrom(qFromLittleEndian<std::uint32_t>(reply.data() + 12),
                                      qFromLittleEndian<std::uint32_t>(reply.data() + 16)));
        const ParameterSet sample = SampleSet();
        controller->Hold(controller->sn_, RecordBytes(sample.snModel));
        controller->Hold(controller->define_, AxisSetBytes(sample.define));
        controller->Hold(controller->tuning_, AxisSetBytes(sample.tuning));
        controller->Hold(controller->accessory_, RecordBytes(sample.accessory));
    }

    void TearDown() override { EXPECT_EQ(fake_->badCheckWords(), 0); }

    link::testing::ScriptedBackend* script_ = nullptr;
    std::unique_ptr<link::test::FakeController> fake_;
    std::unique_ptr<BlockController> controller;
    std::unique_ptr<link::LinkContext> link;
    ParameterStore store;
};

TEST_F(ParameterStoreTest, ReadAllTakesPayloadsInOrderWhateverTheEnvelope) {
    ASSERT_TRUE(store.readAllParameters(*link));
    EXPECT_EQ(controller->Seen(),
              (std::vector<std::pair<int, int>>{{11, 30}, {11, 32}, {14, 30}, {10, 30}}));
    EXPECT_EQ(store.read, SampleSet());
    EXPECT_EQ(store.working, SampleSet());
}

TEST_F(ParameterStoreTest, ReadAllStopsAtTheFirstRefusal) {
    ParameterSet sentinel;
    sentinel.accessory.fSnapshotCaptureDelay = 9;
    sentinel.snModel.modelType = 9;
    store.read = store.working = sentinel;
    controller->Refuse(14, 30);
    EXPECT_FALSE(store.readAllParameters(*link));
    EXPECT_EQ(store.read.define, SampleSet().define);
    EXPECT_EQ(store.working.tuning, SampleSet().tuning);
    EXPECT_EQ(store.read.accessory, sentinel.accessory);
    EXPECT_EQ(store.working.snModel, sentinel.snModel);
    EXPECT_EQ(controller->Seen().size(), 3u); // the SN/model block was not asked for
}

struct WriteCase {
    const char* label;
    std::function<bool(link::LinkContext&, const ParameterSet&)> write;
    std::pair<int, int> command;
    std::function<std::span<const std::uint8_t>(BlockController&)> block;
    std::uint32_t version;
    std::function<std::vector<std::uint8_t>(const ParameterSet&)> payload;
};

class BlockWrites : public ParameterStoreTest, public testing::WithParamInterface<WriteCase> {};

TEST_P(BlockWrites, SendsTheWrappedBlockWithVersionAndChecksum) {
    const WriteCase& c = GetParam();
    ParameterSet set = SampleSet();
    set.tuning[2].fVelKp = 123.5f;
    set.define[1].uiPWMDutyMin = 17;
    ASSERT_TRUE(c.write(*link, set));
    EXPECT_EQ(controller->Seen().back(), c.command);
    EXPECT_EQ(controller->Last()[2], 0);
    const auto block = c.block(*controller);
    EXPECT_EQ(qFromLittleEndian<quint32>(block.data()), c.version);
    EXPECT_EQ(qFromLittleEndian<quint32>(block.data() + 4), PayloadChecksum(block.subspan(8)));
    const auto payload = c.payload(set);
    EXPECT_TRUE(std::equal(payload.begin(), payload.end(), block.begin() + 8, block.end()));

    controller->Refuse(c.command.first, c.command.second);
    EXPECT_FALSE(c.write(*link, set));
}

template <class A> std::vector<std::uint8_t> Vec(const A& a) {
    return {a.begin(), a.end()};
}

INSTANTIATE_TEST_SUITE_P(
    Blocks, BlockWrites,
    testing::Values(
        WriteCase{"SnModel",
                  [](auto& l, const auto& s) { return WriteSnModel(l, s.snModel); },
                  {10, 31},
                  [](BlockController& c) { return std::span<const std::uint8_t>(c.sn_); },
                  1,
                  [](const ParameterSet& s) { return Vec(RecordBytes(s.snModel)); }},
        WriteCase{"Define",
                  [](auto& l, const auto& s) { return WriteDefineSet(l, s.define); },
                  {11, 33},
                  [](BlockController& c) { return std::span<const std::uint8_t>(c.define_); },
                  1,
                  [](const ParameterSet& s) { return Vec(AxisSetBytes(s.define)); }},
        WriteCase{"Tuning",
                  [](auto& l, const auto& s) { return WriteTuningSet(l, s.tuning); },
                  {11, 31},
                  [](BlockController& c) { return std::span<const std::uint8_t>(c.tuning_); },
                  1,
                  [](const ParameterSet& s) { return Vec(AxisSetBytes(s.tuning)); }},
        WriteCase{"Accessory",
                  [](auto& l, const auto& s) { return WriteAccessory(l, s.accessory); },
                  {14, 31},
                  [](BlockController& c) { return std::span<const std::uint8_t>(c.accessory_); },
                  2,
                  [](const ParameterSet& s) { return Vec(RecordBytes(s.accessory)); }}),
    [](const auto& param) { return std::string(param.param.label); });

struct EraseCase {
    const char* label;
    std::function<bool(ParameterStore&, link::LinkContext&)> erase;
    std::pair<int, int> command;
    std::uint8_t argument;
    std::function<void(const ParameterSet&)> checkCopies;
};

class Erases : public ParameterStoreTest, public testing::WithParamInterface<EraseCase> {};

TEST_P(Erases, SetsBothCopiesThenSendsTheErase) {
    const EraseCase& c = GetParam();
    store.read = store.working = SampleSet();
    ASSERT_TRUE(c.erase(store, *link));
    EXPECT_EQ(controller->Seen().back(), c.command);
    EXPECT_EQ(controller->Last()[2], c.argument);
    c.checkCopies(store.read);
    c.checkCopies(store.working);
}

INSTANTIATE_TEST_SUITE_P(
    Blocks, Erases,
    testing::Values(EraseCase{"SnModel",
                              [](auto& s, auto& l) { return s.eraseSnModel(l); },
                              {10, 31},
                              1,
                              [](const ParameterSet& s) { EXPECT_EQ(s.snModel, SnModelParams{}); }},
                    EraseCase{"Define",
                              [](auto& s, auto& l) { return s.eraseDefineSet(l); },
                              {11, 35},
                              2,
                              [](const ParameterSet& s) {
                                  for (const auto& axis : s.define) {
                                      AxisDefineParams expected;
                                      expected.uiPWMDutyMax = 50;
                                      EXPECT_EQ(axis, expected);
                                  }
                              }},
                    EraseCase{"Tuning",
                              [](auto& s, auto& l) { return s.eraseTuningSet(l); },
                              {11, 35},
                              3,
                              [](const ParameterSet& s) {
                                  for (const auto& axis : s.tuning) {
                                      AxisTuningParams expected;
                                      expected.uiLPFFreq = 1;
                                      EXPECT_EQ(axis, expected);
                                  }
                              }},
                    EraseCase{
                        "Accessory",
                        [](auto& s, auto& l) { return s.eraseAccessory(l); },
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
    for (const Case& c :
         {Case{EraseVolumeArea, {11, 16}, 1}, Case{EraseUserArea, {10, 62}, 1},
          Case{StoreWrittenBlocks, {11, 35}, 0}, Case{ReloadConfiguration, {11, 34}, 0}}) {
        ASSERT_TRUE(c.call(*link));
        EXPECT_EQ(controller->Seen().back(), c.command);
        EXPECT_EQ(controller->Last()[2], c.argument);
    }
}

} // namespace
} // namespace velmora::config
