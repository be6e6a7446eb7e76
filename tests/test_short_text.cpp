// The short texts of the program's state: they keep their first n characters.
#include "platform/kamenicky.h"
#include "platform/short_text.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace {

using namespace std::string_literals;

// Being a static_assert, this stops the build, not just a test, if construction, cutting or
// comparison can no longer run in a constant expression.
static_assert(ShortText<3>("abcd") == "abc", "usable at compile time");

TEST(ShortTextTest, KeepsTheFirstNCharactersOfEverySource) {
    const std::string_view longText = "abcdefghij";
    ShortText<5> fromView(longText);
    ShortText<5> fromPointer("abcdefghij");
    ShortText<10> ten(longText);
    // The source has a different capacity, 10 against 5, so the cut must also happen between two
    // ShortText types.
    ShortText<5> fromLonger(ten);
    ShortText<3> three("xyz");
    ShortText<5> fromShorter(three);
    EXPECT_EQ(fromView.view(), "abcde");
    EXPECT_EQ(fromPointer.view(), "abcde");
    EXPECT_EQ(fromLonger.view(), "abcde");
    EXPECT_EQ(fromShorter.view(), "xyz");

    ShortText<5> t;
    EXPECT_TRUE(t.empty());
    t = "123456789";
    EXPECT_EQ(t.view(), "12345");
    // A shorter value over a full one must leave nothing of the old tail: "ab", not "ab345".
    t = std::string_view("ab");
    EXPECT_EQ(t.view(), "ab");
    t = ten;
    EXPECT_EQ(t.view(), "abcde");
    t = three;
    EXPECT_EQ(t.view(), "xyz");
    EXPECT_EQ(t.size(), 3u);
    EXPECT_EQ(ShortText<5>::capacity(), 5u);
}

TEST(ShortTextTest, AppendingStopsAtN) {
    ShortText<5> t("abc");
    // Two places are free, so "de" goes in and "fg" is dropped; an append that does not fit is
    // cut, not refused.
    t += "defg";
    EXPECT_EQ(t.view(), "abcde");
    t += 'x';
    t += "yz";
    EXPECT_EQ(t.view(), "abcde");
    ShortText<5> u("a");
    u += 'b';
    u += std::string_view("cd");
    EXPECT_EQ(u.view(), "abcd");
    u += ShortText<4>("efgh");
    EXPECT_EQ(u.view(), "abcde");

    // 300 does not fit in one byte (it would wrap to 44), so the length must be limited to 255
    // before any narrowing.
    ShortText<255> big(std::string(300, 'q'));
    EXPECT_EQ(big.size(), 255u);
    big += "r";
    EXPECT_EQ(big.view(), std::string(255, 'q'));
}

TEST(ShortTextTest, KeepsKamenickyBytesAndJoinsWithStrings) {
    // Five bytes above 0x7F, negative where char is signed; the fifth is cut like any other
    // character.
    ShortText<4> t("\x9B\xA9\xA1\x87\x96"s);
    EXPECT_EQ(t.view(), "\x9B\xA9\xA1\x87");
    EXPECT_EQ("> " + t, "> \x9B\xA9\xA1\x87");
    EXPECT_TRUE(t == "\x9B\xA9\xA1\x87");
}

} // namespace
