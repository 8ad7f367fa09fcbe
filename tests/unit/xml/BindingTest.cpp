// Typed bindings: the conversion rules and the all-seen test.
#include "xml/Binding.h"

#include <gtest/gtest.h>

namespace xmlc {
namespace {

// Applies single XML elements to a table of typed bindings and checks what reaches the bound
// variables. ApplyElement finds the binding by element name, converts the text to the bound type,
// stores it and marks the binding as seen, which AllSeen later reads. The variables start at 7, -7
// or "old", so one that was left alone can be told from one that was written.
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
        // The bindings hold pointers into t_, so the table is usable only while this fixture
        // lives.
        table_.emplace(QStringLiteral("f"), Binding{&t_.f});
        table_.emplace(QStringLiteral("d"), Binding{&t_.d});
        table_.emplace(QStringLiteral("u16"), Binding{&t_.u16});
        table_.emplace(QStringLiteral("u32"), Binding{&t_.u32});
        table_.emplace(QStringLiteral("u64"), Binding{&t_.u64});
        // FlagTarget sets this byte apart from a number: non-zero text is stored as 1, so "2"
        // gives 1.
        table_.emplace(QStringLiteral("flag"), Binding{FlagTarget{&t_.flag}});
        table_.emplace(QStringLiteral("s"), Binding{&t_.s});
    }
    bool Apply(const char* name, const char* text) {
        return ApplyElement(table_,
                            *MakeElement(QString::fromLatin1(name), QString::fromLatin1(text)));
    }
    Targets t_;
    BindingTable table_;
};

TEST_F(BindingFixture, ConversionRules) {
    EXPECT_TRUE(Apply("u16", "70000"));
    // The value is cut to 16 bits instead of refused: 70000 - 65536 = 4464.
    EXPECT_EQ(t_.u16, 4464);
    EXPECT_TRUE(Apply("u32", "-1"));
    EXPECT_EQ(t_.u32, 4294967295u);
    EXPECT_TRUE(Apply("flag", "2"));
    EXPECT_EQ(t_.flag, 1);
    EXPECT_TRUE(Apply("flag", "0"));
    EXPECT_EQ(t_.flag, 0);
    EXPECT_TRUE(Apply("f", "23.938942"));
    EXPECT_EQ(t_.f, 23.938942f);
    EXPECT_TRUE(Apply("d", "1e-3"));
    EXPECT_EQ(t_.d, 1e-3);
    EXPECT_TRUE(Apply("u64", "18446744073709551615"));
    EXPECT_EQ(t_.u64, 18446744073709551615ull);
    EXPECT_TRUE(Apply("s", "a  b"));
    EXPECT_EQ(t_.s, QStringLiteral("a  b"));
}

TEST_F(BindingFixture, ConversionErrorLeavesTargetAndSeenFlag) {
    QString error;
    EXPECT_FALSE(ApplyElement(table_, *MakeElement("u32", "lots"), &error));
    EXPECT_EQ(t_.u32, 7u);
    EXPECT_FALSE(table_.at("u32").seen);
    EXPECT_TRUE(error.contains("u32"));
    EXPECT_FALSE(Apply("f", ""));
    // 4294967296 is 2^32 and fails as too large for 32 bits, whereas 70000 fits there and is
    // merely cut down.
    EXPECT_FALSE(Apply("u16", "4294967296"));
    EXPECT_EQ(t_.u16, 7);
}

TEST_F(BindingFixture, UnboundNamesAreIgnoredAndNamesAreCaseSensitive) {
    // An unbound name counts as success and its text is not converted, so text that is no number
    // does no harm.
    EXPECT_TRUE(Apply("other", "not a number"));
    EXPECT_TRUE(Apply("U32", "5"));
    EXPECT_EQ(t_.u32, 7u);
}

TEST_F(BindingFixture, AllSeenOnlyAfterEveryBinding) {
    EXPECT_FALSE(AllSeen(table_));
    // Leaves out "s", so a single missing binding must keep AllSeen false.
    for (const char* name : {"f", "d", "u16", "u32", "u64", "flag"}) {
        ASSERT_TRUE(Apply(name, "1"));
    }
    EXPECT_FALSE(AllSeen(table_));
    ASSERT_TRUE(Apply("s", "x"));
    EXPECT_TRUE(AllSeen(table_));
    // With no bindings there is nothing left to see, so the answer is true.
    EXPECT_TRUE(AllSeen(BindingTable{}));
}

} // namespace
} // namespace xmlc
