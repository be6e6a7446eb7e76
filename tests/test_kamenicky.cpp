// The Kamenicky code page of the program's texts, and its conversions to and from UTF-8.
#include "platform/kamenicky.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace {

using namespace std::string_literals;

TEST(Kamenicky, LiteralsConvertToTheCodePage) {
    struct Case {
        std::string_view converted;
        std::string_view bytes;
    };
    const Case cases[] = {
        {"přidej"_k, "p\xA9idej"},
        {"ř"_k, "\xA9"},
        {"í"_k, "\xA1"},
        {"č"_k, "\x87"},
        {"ů"_k, "\x96"},
        {"ě"_k, "\x88"},
        {"š"_k, "\xA8"},
        {"ý"_k, "\x98"},
        {"é"_k, "\x82"},
        {"á"_k, "\xA0"},
        {"Š"_k, "\x9B"},
        {"ď"_k, "\x83"},
        {"Žluťoučký kůň"_k, "\x92lu\x9Fou\x87k\x98 k\x96\xA4"},
        {"plain ASCII 0-9"_k, "plain ASCII 0-9"},
        {""_k, ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.converted, c.bytes);
        EXPECT_EQ(kam::FromUtf8(kam::ToUtf8(c.bytes)), c.bytes);
    }
    EXPECT_EQ(kam::ToUtf8("p\xA9idej"), "přidej");
}

TEST(Kamenicky, EveryCodeRoundTripsThroughUtf8) {
    std::string all;
    for (int code = 1; code < 256; ++code)
        all += static_cast<char>(code);
    for (int code = 128; code < 256; ++code) {
        const std::string one(1, static_cast<char>(code));
        const std::string utf8 = kam::ToUtf8(one);
        EXPECT_GE(utf8.size(), 2u) << "code " << code;
        EXPECT_EQ(kam::FromUtf8(utf8), one) << "code " << code;
    }
    EXPECT_EQ(kam::FromUtf8(kam::ToUtf8(all)), all);
}

TEST(Kamenicky, CharactersWithoutACodeAndBrokenUtf8AreDropped) {
    struct Case {
        std::string_view utf8;
        std::string_view bytes;
    };
    const Case cases[] = {
        {"a€b", "ab"},                           // no Kamenicky code
        {"x\xF0\x9F\x98\x80y", "xy"},            // four-byte sequence
        {"\xC5", ""},                            // cut off
        {"a\xC5", "a"},                          // cut off after a letter
        {std::string_view("a\xC5\x99", 2), "a"}, // cut off, the continuation out of reach
        {"\xC5z", "z"},                          // not a continuation byte
        {"\xFF\xFE", ""},                        // never a lead byte
        {"\x80z", "z"},                          // continuation without a lead
    };
    for (const Case& c : cases)
        EXPECT_EQ(kam::FromUtf8(c.utf8), c.bytes) << c.utf8;
}

} // namespace
