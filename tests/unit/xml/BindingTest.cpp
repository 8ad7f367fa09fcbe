// Typed bindings: the conversion rules and the all-seen test.
#include "xml/Binding.h"

#include <gtest/gtest.h>

namespace xmlc {
namespace {

struct Targets {
    float f = -7;
    double d = -7;
    std::uint16_t u16 = 7;
    std::uint32_t u32 = 7;
    std::uint64_t u64 = 7;
    std::uint8_t flag = 7;
    QString s = QStringLiteral("old");
};

class BindingFixture : public testing::Test {
protected:
    BindingFixture() {
        table.emplace(QStringLiteral("f"), Binding{&t.f});
        table.emplace(QStringLiteral("d"), Binding{&t.d});
        table.emplace(QStringLiteral("u16"), Binding{&t.u16});
        table.emplace(QStringLiteral("u32"), Binding{&t.u32});
        table.emplace(QStringLiteral("u64"), Binding{&t.u64});
        table.emplace(QStringLiteral("flag"), Binding{FlagTarget{&t.flag}});
        table.emplace(QStringLiteral("s"), Binding{&t.s});
    }
    bool apply(const char* name, const char* text) {
        return ApplyElement(table,
                            *MakeElement(QString::fromLatin1(name), QString::fromLatin1(text)));
    }
    Targets t;
    BindingTable table;
};

TEST_F(BindingFixture, ConversionRules) {
    EXPECT_TRUE(apply("u16", "70000"));
    EXPECT_EQ(t.u16, 4464);
    EXPECT_TRUE(apply("u32", "-1"));
    EXPECT_EQ(t.u32, 4294967295u);
    EXPECT_TRUE(apply("flag", "2"));
    EXPECT_EQ(t.flag, 1);
    EXPECT_TRUE(apply("flag", "0"));
    EXPECT_EQ(t.flag, 0);
    EXPECT_TRUE(apply("f", "23.938942"));
    EXPECT_EQ(t.f, 23.938942f);
    EXPECT_TRUE(apply("d", "1e-3"));
    EXPECT_EQ(t.d, 1e-3);
    EXPECT_TRUE(apply("u64", "18446744073709551615"));
    EXPECT_EQ(t.u64, 18446744073709551615ull);
    EXPECT_TRUE(apply("s", "a  b"));
    EXPECT_EQ(t.s, QStringLiteral("a  b"));
}

TEST_F(BindingFixture, ConversionErrorLeavesTargetAndSeenFlag) {
    QString error;
    EXPECT_FALSE(ApplyElement(table, *MakeElement("u32", "lots"), &error));
    EXPECT_EQ(t.u32, 7u);
    EXPECT_FALSE(table.at("u32").seen);
    EXPECT_TRUE(error.contains("u32"));
    EXPECT_FALSE(apply("f", ""));
    EXPECT_FALSE(apply("u16", "4294967296"));
    EXPECT_EQ(t.u16, 7);
}

TEST_F(BindingFixture, UnboundNamesAreIgnoredAndNamesAreCaseSensitive) {
    EXPECT_TRUE(apply("other", "not a number"));
    EXPECT_TRUE(apply("U32", "5"));
    EXPECT_EQ(t.u32, 7u);
}

TEST_F(BindingFixture, AllSeenOnlyAfterEveryBinding) {
    EXPECT_FALSE(AllSeen(table));
    for (const char* name : {"f", "d", "u16", "u32", "u64", "flag"}) {
        ASSERT_TRUE(apply(name, "1"));
    }
    EXPECT_FALSE(AllSeen(table));
    ASSERT_TRUE(apply("s", "x"));
    EXPECT_TRUE(AllSeen(table));
    EXPECT_TRUE(AllSeen(BindingTable{}));
}

} // namespace
} // namespace xmlc
