#pragma once

// A controller that keeps the four parameter blocks and checks every check word (the link's
// scripted device), with a connected link to it, for the store and transfer tests.

#include "SampleSet.h"
#include "config/BlockEnvelope.h"
#include "config/ParameterStore.h"
#include "link/Commands.h"
#include "unit/link/LinkTestSupport.h"

#include <QtEndian>
#include <gtest/gtest.h>
#include <mutex>
#include <optional>
#include <set>

namespace velmora::config {

using link::testing::ScriptedAnswer;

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

    // Every later write stores the byte at offset (in the wrapped block) inverted, as a
    // controller would that does not take a value.
    void DistortWritesAt(std::size_t offset) {
        const std::lock_guard lock(mutex_);
        distortAt_ = offset;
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
                                  if (distortAt_ && *distortAt_ < N) {
                                      block[*distortAt_] ^= 0xFF;
                                  }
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
    std::optional<std::size_t> distortAt_;
    std::vector<std::pair<int, int>> seen_;
    std::vector<std::uint8_t> last_;
};

class ControllerRig : public testing::Test {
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
        const ParameterSet sample = test::SampleSet();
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

} // namespace velmora::config
