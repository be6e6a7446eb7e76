// The keyboard buffer, random numbers, short texts, the Kamenicky code page and the PNG writer.
#include "platform/graph.h"
#include "platform/headless/headless.h"
#include "platform/kamenicky.h"
#include "platform/keyboard.h"
#include "platform/palette.h"
#include "platform/png.h"
#include "platform/random.h"
#include "platform/short_text.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <random>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace {

using namespace std::string_literals;

// --- keyboard ------------------------------------------------------------------------------

class Keyboard : public ::testing::Test {
  protected:
    // Typed and scripted keys live outside the fixture, so they are cleared on both sides of a
    // test and nothing left unread reaches the next one.
    void SetUp() override { headless::Reset(); }
    void TearDown() override { headless::Reset(); }
};

TEST_F(Keyboard, TypedCodesArriveInOrderAndPollingTakesNothing) {
    headless::TypeAhead("ab\r");
    // Three polls against three waiting codes: if polling took a code, the buffer would be empty
    // here and the read below could not return 'a'.
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(KeyPressed());
    EXPECT_EQ(ReadKey(), 'a');
    EXPECT_TRUE(KeyPressed());
    EXPECT_EQ(ReadKey(), 'b');
    EXPECT_EQ(ReadKey(), keys::Enter);
    // With no typed or scripted key left, a read throws instead of blocking, so a test that reads
    // too much fails rather than hangs.
    EXPECT_THROW(ReadKey(), headless::ScriptExhausted);
}

TEST_F(Keyboard, TypedAheadCodesComeBeforeScriptedOnes) {
    headless::TypeAhead("x");
    headless::ScriptKeys("y");
    EXPECT_EQ(ReadKey(), 'x');
    // The 'x' came from the typed codes, so the script still holds its one key.
    EXPECT_EQ(headless::KeysLeft(), 1u);
    EXPECT_EQ(ReadKey(), 'y');
}

TEST_F(Keyboard, ExtendedKeyLeavesBothCodesWaiting) {
    // The script holds two presses but yields three codes, because Down gives keys::Extended
    // followed by keys::Down.
    headless::ScriptKeys(keyscript::Down + "q");
    EXPECT_EQ(ReadKey(), keys::Extended);
    EXPECT_EQ(headless::KeysLeft(), 1u) << "one press, two codes";
    // The second code of Down answers this poll, so 'q' stays in the script and the count below is
    // unchanged.
    EXPECT_TRUE(KeyPressed());
    EXPECT_EQ(headless::KeysLeft(), 1u);
    EXPECT_EQ(ReadKey(), keys::Down);
    EXPECT_EQ(ReadKey(), 'q');
}

TEST_F(Keyboard, FirstEmptyPollReturnsAtOnceAndALaterOneWaits) {
    headless::ScriptKeys("ab");
    EXPECT_EQ(ReadKey(), 'a');
    EXPECT_FALSE(KeyPressed());
    EXPECT_EQ(headless::KeysLeft(), 1u) << "the first empty poll does not wait for a key";
    // The second empty poll in a row takes 'b' from the script, which drops the count to 0, and
    // leaves it for ReadKey to return.
    EXPECT_TRUE(KeyPressed());
    EXPECT_EQ(headless::KeysLeft(), 0u);
    EXPECT_EQ(ReadKey(), 'b');
}

TEST_F(Keyboard, ReadKeyOnAnExhaustedScriptThrows) {
    EXPECT_THROW(ReadKey(), headless::ScriptExhausted);
    // Running out is not a lasting state: keys scripted after the throw are read as usual.
    headless::ScriptKeys("z");
    EXPECT_EQ(ReadKey(), 'z');
    EXPECT_THROW(ReadKey(), headless::ScriptExhausted);
}

TEST_F(Keyboard, BufferKeepsOrderAcrossItsWrapAndDropsCodesWhenFull) {
    // Interleaved typing and reading goes round the ring several times.
    int next = 0, expected = 0;
    // Each burst of 150 fits into the 256 places and is read out before the next, so nothing may
    // be dropped. In all 3000 codes pass through, over eleven times the buffer's size.
    for (int round = 0; round < 20; ++round) {
        std::string burst;
        // Codes run from 1 to 250 and start again. That period differs from the buffer's 256, so a
        // code read from a stale place would not match by chance. Codes above 127 also show that
        // ReadKey returns them as positive numbers.
        for (int i = 0; i < 150; ++i)
            burst += static_cast<char>(1 + next++ % 250);
        headless::TypeAhead(burst);
        for (int i = 0; i < 150; ++i)
            ASSERT_EQ(ReadKey(), 1 + expected++ % 250);
    }
    // A burst longer than the buffer keeps its first 256 codes.
    std::string flood;
    // Codes 0 to 199 are followed by 0 to 99. The last one kept is number 255, with the value 55,
    // and the 44 codes from 56 to 99 are lost. Code 0 is typed like the others, since the string
    // carries its own length.
    for (int i = 0; i < 300; ++i)
        flood += static_cast<char>(i % 200);
    headless::TypeAhead(flood);
    for (int i = 0; i < 256; ++i)
        ASSERT_EQ(ReadKey(), i % 200);
    EXPECT_THROW(ReadKey(), headless::ScriptExhausted);
}

// --- random numbers ------------------------------------------------------------------------

class RandomNumbers : public ::testing::Test {
  protected:
    void SetUp() override { headless::Reset(); }
    void TearDown() override {
        // The environment belongs to the whole process, so a seed left here would steer Randomize
        // in later tests.
        unsetenv("ODHAD_SEED");
        headless::Reset();
    }

    static std::vector<int16_t> Draw(int16_t n, int count) {
        std::vector<int16_t> out;
        for (int i = 0; i < count; ++i)
            out.push_back(Random(n));
        return out;
    }
};

TEST_F(RandomNumbers, ScriptedValuesComeFirstInOrder) {
    headless::ScriptRandoms({3, 0, 8});
    EXPECT_EQ(Random(9), 3);
    EXPECT_EQ(Random(5), 0);
    EXPECT_EQ(headless::RandomsLeft(), 1u);
    EXPECT_EQ(Random(9), 8);
    EXPECT_EQ(headless::RandomsLeft(), 0u);
    // The script is used up, so this value comes from the generator and only its range can be
    // checked.
    const int16_t unscripted = Random(7);
    EXPECT_GE(unscripted, 0);
    EXPECT_LT(unscripted, 7);
    // The record holds the n of each request, not the result, and covers scripted and generated
    // draws alike.
    EXPECT_EQ(headless::RandomRequests(), (std::vector<int16_t>{9, 5, 9, 7}));
}

TEST_F(RandomNumbers, ScriptedValueOutsideTheRangeThrows) {
    struct Case {
        int16_t value, n;
    };
    // The valid range is 0 to n - 1: 9 and 10 are too large for n = 9, -1 is too small, and
    // Random(1) allows only 0.
    for (Case c : {Case{9, 9}, Case{10, 9}, Case{-1, 9}, Case{1, 1}}) {
        SCOPED_TRACE(testing::Message() << c.value << " for Random(" << c.n << ")");
        // Clears what the previous case may have left, so that each case meets only its own
        // scripted value.
        headless::Reset();
        headless::ScriptRandoms({c.value});
        EXPECT_THROW(Random(c.n), std::logic_error);
    }
    headless::Reset();
    headless::ScriptRandoms({8});
    EXPECT_EQ(Random(9), 8) << "n - 1 is the largest allowed";
}

TEST_F(RandomNumbers, HookAnswersAfterTheScript) {
    headless::ScriptRandoms({1});
    // The hook receives the n of the request, so returning n - 1 shows which n reached it: 4 for 5
    // and 69 for 70.
    headless::SetRandomHook([](int16_t n) { return static_cast<int16_t>(n - 1); });
    EXPECT_EQ(Random(5), 1);
    EXPECT_EQ(Random(5), 4);
    EXPECT_EQ(Random(70), 69);
}

TEST_F(RandomNumbers, GeneratedValuesAreInRangeAndRoughlyUniform) {
    // The seed must be set before Randomize, which takes it from the environment. A fixed seed
    // also makes the statistics below come out the same on each run.
    setenv("ODHAD_SEED", "424242", 1);
    Randomize();
    constexpr int kDraws = 100000;
    for (int16_t n : {int16_t{2}, int16_t{9}, int16_t{11}, int16_t{100}}) {
        SCOPED_TRACE(testing::Message() << "Random(" << n << ")");
        std::vector<int> counts(static_cast<std::size_t>(n), 0);
        for (int i = 0; i < kDraws; ++i) {
            int16_t v = Random(n);
            // These must be ASSERT and not EXPECT, because v is used as an index into counts right
            // after.
            ASSERT_GE(v, 0);
            ASSERT_LT(v, n);
            ++counts[static_cast<std::size_t>(v)];
        }
        // For n = 9 each value is expected about 11111 times; chi2 sums the squared deviations
        // from that, divided by it.
        const double expected = double(kDraws) / n;
        double chi2 = 0;
        for (int c : counts)
            chi2 += (c - expected) * (c - expected) / expected;
        // Degrees of freedom n - 1; the bound is many standard deviations above the mean, so
        // only a broken generator crosses it.
        const double df = n - 1;
        // A chi-squared value has mean df and variance 2 * df. The bound is about 35 for n = 2, 68
        // for n = 9 and 260 for n = 100; the added 20 gives room where df is small.
        EXPECT_LT(chi2, df + 10 * std::sqrt(2 * df) + 20);
    }
    EXPECT_EQ(Random(1), 0);
    for (int i = 0; i < 1000; ++i) {
        // 32767 is the largest int16_t, so this covers the top end of the parameter's range.
        int16_t v = Random(32767);
        ASSERT_GE(v, 0);
        ASSERT_LT(v, 32767);
    }
}

TEST_F(RandomNumbers, SameSeedGivesTheSameSequence) {
    setenv("ODHAD_SEED", "12345", 1);
    Randomize();
    const std::vector<int16_t> first = Draw(100, 50);
    Random(7); // the sequence restarts whatever was drawn in between
    Randomize();
    EXPECT_EQ(Draw(100, 50), first);
    setenv("ODHAD_SEED", "12346", 1);
    Randomize();
    // Even a neighbouring seed must change the sequence; 50 draws out of 100 values practically
    // never agree by chance.
    EXPECT_NE(Draw(100, 50), first);
}

TEST_F(RandomNumbers, RequestsRecordEveryN) {
    setenv("ODHAD_SEED", "1", 1);
    Randomize();
    // The scripted value answers Random(3) and the generator the other three, yet all four land in
    // one record in call order.
    headless::ScriptRandoms({2});
    Random(3);
    Random(70);
    Random(50);
    Random(1);
    EXPECT_EQ(headless::RandomRequests(), (std::vector<int16_t>{3, 70, 50, 1}));
    headless::Reset();
    EXPECT_TRUE(headless::RandomRequests().empty());
}

// --- ShortText -----------------------------------------------------------------------------

static_assert(ShortText<3>("abcd") == "abc", "usable at compile time");

TEST(ShortTextTest, KeepsTheFirstNCharactersOfEverySource) {
    const std::string_view longText = "abcdefghij";
    ShortText<5> fromView(longText);
    ShortText<5> fromPointer("abcdefghij");
    ShortText<10> ten(longText);
    // Texts of different capacity convert into each other: ten characters are cut to five here,
    // while the three below fit whole.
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
    // Assigning replaces the old text completely, so nothing of "12345" may show behind the
    // shorter "ab".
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
    // Two places are free, so 'd' and 'e' go in and "fg" is dropped; an append is cut, not refused
    // as a whole.
    t += "defg";
    EXPECT_EQ(t.view(), "abcde");
    t += 'x';
    t += "yz";
    EXPECT_EQ(t.view(), "abcde");
    ShortText<5> u("a");
    u += 'b';
    u += std::string_view("cd");
    EXPECT_EQ(u.view(), "abcd");
    // Four of five places are taken, so only the 'e' of "efgh" fits.
    u += ShortText<4>("efgh");
    EXPECT_EQ(u.view(), "abcde");

    // A length kept in one byte would wrap to 0 on the append below if appending did not stop at
    // 255.
    ShortText<255> big(std::string(300, 'q'));
    EXPECT_EQ(big.size(), 255u);
    big += "r";
    EXPECT_EQ(big.view(), std::string(255, 'q'));
}

TEST(ShortTextTest, KeepsKamenickyBytesAndJoinsWithStrings) {
    // Five bytes go into four places, so the last one, 0x96, is dropped.
    ShortText<4> t("\x9B\xA9\xA1\x87\x96"s);
    EXPECT_EQ(t.view(), "\x9B\xA9\xA1\x87");
    // The joined text has six bytes, more than the capacity of t, so the result must not be cut to
    // four.
    EXPECT_EQ("> " + t, "> \x9B\xA9\xA1\x87");
    EXPECT_TRUE(t == "\x9B\xA9\xA1\x87");
}

// --- Kamenicky -----------------------------------------------------------------------------

TEST(Kamenicky, LiteralsConvertToTheCodePage) {
    struct Case {
        std::string_view converted;
        std::string_view bytes;
    };
    // A hex escape takes in all hex digits that follow it. The expected strings work because the
    // next letters, such as 'i' or 'l', are not hex digits; a new case with a letter from a to f
    // there needs the literal split in two.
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
        // Starts from the expected bytes rather than the literal, so the run-time conversions are
        // checked in both directions as well.
        EXPECT_EQ(kam::FromUtf8(kam::ToUtf8(c.bytes)), c.bytes);
    }
    EXPECT_EQ(kam::ToUtf8("p\xA9idej"), "přidej");
}

TEST(Kamenicky, EveryCodeRoundTripsThroughUtf8) {
    std::string all;
    for (int code = 1; code < 256; ++code)
        all += static_cast<char>(code);
    // Each upper code is tried alone, so a failure names it. Two codes sharing one character could
    // not both come back, so this also proves the mapping is one to one. Characters outside ASCII
    // take at least two bytes in UTF-8.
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
    // The bytes C5 99 together are one letter, so the case with length 2 fails if the converter
    // looks past the end of its view. In "\xC5z" only the lead byte goes, and the 'z' after it
    // must survive.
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

// --- PNG -----------------------------------------------------------------------------------

uint32_t Crc32(const uint8_t* data, std::size_t n) {
    // The CRC-32 that PNG uses: the register starts as all ones, bits are taken lowest first, and
    // the result is inverted at the end.
    uint32_t crc = 0xFFFFFFFFu;
    for (std::size_t i = 0; i < n; ++i) {
        crc ^= data[i];
        // Subtracting the low bit from 0 gives a mask of all ones or all zeros, so the polynomial
        // is applied only when a 1 is shifted out.
        for (int k = 0; k < 8; ++k)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

uint32_t Adler32(const std::vector<uint8_t>& data) {
    // The sum a starts at 1, so empty data gives 1, and a single byte 5 gives 0x00060006. The
    // modulus keeps both sums within 16 bits, so they can be packed without overlap.
    uint32_t a = 1, b = 0;
    for (uint8_t byte : data) {
        a = (a + byte) % 65521;
        b = (b + a) % 65521;
    }
    return (b << 16) | a;
}

uint32_t BigEndian(const std::vector<uint8_t>& v, std::size_t at) {
    // The bytes 00 00 02 80 give 640. Each byte is widened before its shift, since a shift by 24
    // could overflow an int, and at() throws instead of reading past the end.
    return uint32_t(v.at(at)) << 24 | uint32_t(v.at(at + 1)) << 16 | uint32_t(v.at(at + 2)) << 8 |
           uint32_t(v.at(at + 3));
}

// Inflates a deflate stream of stored and fixed-Huffman blocks; throws on anything else.
class Inflater {
  public:
    explicit Inflater(const std::vector<uint8_t>& in, std::size_t start) : in_(in), pos_(start) {}

    std::vector<uint8_t> Run() {
        std::vector<uint8_t> out;
        bool last = false;
        while (!last) {
            // Each block starts with a last-block bit and a two-bit type. All blocks append to the
            // same out, so a match may reach back into an earlier block.
            last = Bits(1) != 0;
            const uint32_t type = Bits(2);
            if (type == 0)
                Stored(out);
            else if (type == 1)
                Fixed(out);
            else
                throw std::runtime_error("unexpected block type");
        }
        bit_ = 0;
        ++pos_; // to the byte boundary
        return out;
    }
    std::size_t Position() const { return pos_; }

  private:
    // For a byte 0x05, Bits(1) gives 1 and a following Bits(2) gives 2. A count of 0 reads nothing
    // and returns 0, which Fixed relies on for symbols without extra bits.
    uint32_t Bits(int n) { // least significant bit first
        uint32_t v = 0;
        for (int i = 0; i < n; ++i) {
            if (pos_ >= in_.size())
                throw std::runtime_error("stream ends early");
            v |= uint32_t((in_[pos_] >> bit_) & 1) << i;
            if (++bit_ == 8) {
                bit_ = 0;
                ++pos_;
            }
        }
        return v;
    }
    // The same bits 1, 1, 0 make 6 here but 3 in Bits.
    uint32_t Code(int n) { // Huffman codes: most significant bit first
        uint32_t v = 0;
        for (int i = 0; i < n; ++i)
            v = (v << 1) | Bits(1);
        return v;
    }
    // Reads seven bits and adds an eighth and ninth only while the code is not yet complete.
    // Seven-bit codes give 256 to 279, eight-bit ones 0 to 143 and 280 to 287, nine-bit ones 144
    // to 255. For example 0011000 is above 0x17, and with another 0 it becomes 0x30, the literal
    // 0.
    int LiteralOrLength() {
        uint32_t c = Code(7);
        if (c <= 0x17)
            return int(256 + c);
        c = (c << 1) | Bits(1);
        if (c >= 0x30 && c <= 0xBF)
            return int(c - 0x30);
        if (c >= 0xC0 && c <= 0xC7)
            return int(280 + c - 0xC0);
        c = (c << 1) | Bits(1);
        return int(144 + c - 0x190);
    }
    void Stored(std::vector<uint8_t>& out) {
        // The length field starts on a byte boundary, so the rest of a partly read byte is
        // skipped; with bit_ at 0 the position is already there.
        if (bit_ != 0) {
            bit_ = 0;
            ++pos_;
        }
        const uint32_t len = in_.at(pos_) | uint32_t(in_.at(pos_ + 1)) << 8;
        const uint32_t nlen = in_.at(pos_ + 2) | uint32_t(in_.at(pos_ + 3)) << 8;
        // The second field is the complement of the first: a length of 5 must be followed by
        // 0xFFFA.
        if ((len ^ 0xFFFF) != nlen)
            throw std::runtime_error("bad stored length");
        pos_ += 4;
        for (uint32_t i = 0; i < len; ++i)
            out.push_back(in_.at(pos_++));
    }
    void Fixed(std::vector<uint8_t>& out) {
        // Indexed by symbol - 257. Symbol 266 has base 13 and one extra bit, so it stands for a
        // length of 13 or 14.
        static const int lengthBase[29] = {3,  4,  5,  6,   7,   8,   9,   10,  11, 13,
                                           15, 17, 19, 23,  27,  31,  35,  43,  51, 59,
                                           67, 83, 99, 115, 131, 163, 195, 227, 258};
        static const int lengthExtra[29] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                            2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
        // Indexed by the five-bit distance code. Code 4 has base 5 and one extra bit, so it stands
        // for a distance of 5 or 6.
        static const int distBase[30] = {
            1,   2,   3,   4,   5,   7,    9,    13,   17,   25,   33,   49,   65,    97,    129,
            193, 257, 385, 513, 769, 1025, 1537, 2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577};
        static const int distExtra[30] = {0, 0, 0, 0, 1, 1, 2, 2,  3,  3,  4,  4,  5,  5,  6,
                                          6, 7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13};
        for (;;) {
            const int sym = LiteralOrLength();
            if (sym < 256) {
                out.push_back(static_cast<uint8_t>(sym));
                continue;
            }
            if (sym == 256)
                return;
            // The fixed code can also produce 286 and 287, which have no length and would index
            // past the tables.
            if (sym > 285)
                throw std::runtime_error("bad length symbol");
            // The order of reads is fixed by the stream: length extra bits, distance code,
            // distance extra bits. Each read moves the position, so these statements cannot be
            // swapped.
            const int len = lengthBase[sym - 257] + int(Bits(lengthExtra[sym - 257]));
            const uint32_t d = Code(5);
            if (d > 29)
                throw std::runtime_error("bad distance symbol");
            const std::size_t dist = std::size_t(distBase[d]) + Bits(distExtra[d]);
            // Without this check the subtraction in the copy loop would wrap round to a huge
            // index.
            if (dist > out.size())
                throw std::runtime_error("distance before the start");
            // Copies one byte at a time because the match may overlap its own output: with
            // distance 1 and length 258 the last byte is repeated 258 times.
            for (int i = 0; i < len; ++i)
                out.push_back(out[out.size() - dist]);
        }
    }

    // Only a reference is kept, so the input vector must outlive the Inflater.
    const std::vector<uint8_t>& in_;
    std::size_t pos_;
    // The next unread bit of in_[pos_], from 0 to 7.
    int bit_ = 0;
};

struct DecodedPng {
    uint32_t width = 0, height = 0;
    std::vector<uint8_t> header;       // IHDR's body
    std::vector<uint8_t> palette;      // PLTE's body
    std::vector<uint8_t> transparency; // tRNS's body
    std::vector<uint8_t> raw;          // the inflated image data
    // Chunk types in file order, one entry per chunk, so repeated ones show up too.
    std::vector<std::string> chunks;
};

// Checks the file's structure on the way; fails the test on the first fault.
void Decode(const std::vector<uint8_t>& png, DecodedPng& out) {
    // A failed ASSERT leaves only this function, which is why it returns void and fills out
    // instead. Callers must check HasFatalFailure before they use the result.
    const uint8_t signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    ASSERT_GE(png.size(), 8u);
    ASSERT_TRUE(std::equal(signature, signature + 8, png.begin()));
    // Image data may be split over several IDAT chunks that form one zlib stream, so their bodies
    // are joined before inflating.
    std::vector<uint8_t> idat;
    std::size_t at = 8;
    while (at < png.size()) {
        // A chunk has 12 bytes besides its body: length, type and checksum, four each. This check
        // makes it possible to read the length, the next one the body.
        ASSERT_LE(at + 12, png.size());
        const uint32_t length = BigEndian(png, at);
        ASSERT_LE(at + 12 + length, png.size());
        const std::string type(png.begin() + long(at) + 4, png.begin() + long(at) + 8);
        const uint32_t crc = BigEndian(png, at + 8 + length);
        // The checksum covers the type and the body but not the length field, hence the start at
        // at + 4.
        EXPECT_EQ(crc, Crc32(&png[at + 4], 4 + length)) << type << " checksum";
        const std::vector<uint8_t> body(png.begin() + long(at) + 8,
                                        png.begin() + long(at) + 8 + long(length));
        out.chunks.push_back(type);
        if (type == "IHDR")
            out.header = body;
        else if (type == "PLTE")
            out.palette = body;
        else if (type == "tRNS")
            out.transparency = body;
        else if (type == "IDAT")
            idat.insert(idat.end(), body.begin(), body.end());
        at += 12 + length;
    }
    ASSERT_EQ(at, png.size());
    // Width and height take eight bytes and five single-byte fields follow; the tests index those
    // directly, relying on this size.
    ASSERT_EQ(out.header.size(), 13u);
    out.width = BigEndian(out.header, 0);
    out.height = BigEndian(out.header, 4);

    // Two bytes of zlib header and four of Adler-32 are the least there can be.
    ASSERT_GE(idat.size(), 6u);
    EXPECT_EQ(idat[0] & 0x0F, 8) << "deflate";
    // For example 0x78 0x01 gives 30721, which is 31 * 991.
    EXPECT_EQ((idat[0] * 256 + idat[1]) % 31, 0) << "zlib header check";
    EXPECT_EQ(idat[1] & 0x20, 0) << "no preset dictionary";
    Inflater inflater(idat, 2);
    // The Inflater reports bad data by throwing; turning that into FAIL lets callers see it the
    // same way as a failed ASSERT.
    try {
        out.raw = inflater.Run();
    } catch (const std::exception& e) {
        FAIL() << "inflate: " << e.what();
    }
    ASSERT_EQ(inflater.Position() + 4, idat.size()) << "Adler-32 follows the stream";
    EXPECT_EQ(BigEndian(idat, inflater.Position()), Adler32(out.raw));
}

std::vector<uint8_t> ExpectedRows(const std::vector<uint8_t>& pixels, int width, int height) {
    // PNG puts a filter byte before each row, so the result has height * (width + 1) bytes, 24 for
    // a 7 by 3 image.
    std::vector<uint8_t> raw;
    for (int y = 0; y < height; ++y) {
        raw.push_back(0); // filter type none
        raw.insert(raw.end(), pixels.begin() + long(y) * width,
                   pixels.begin() + long(y + 1) * width);
    }
    return raw;
}

TEST(Png, ImagesDecodeToTheirOwnPixels) {
    struct Case {
        const char* what;
        int width, height;
        std::vector<uint8_t> pixels;
    };
    // The fixed seed makes the noise the same on each run.
    std::mt19937 rng(7);
    std::vector<uint8_t> noise(ScreenWidth * ScreenHeight);
    for (uint8_t& p : noise)
        p = static_cast<uint8_t>(rng() % 16);
    std::vector<uint8_t> runs; // runs of every length around the longest match
    // Deflate matches end at 258, so runs up to 270 cover lengths just below, at and above that
    // limit. Neighbouring runs differ in colour, so they do not merge.
    for (int len = 1; len <= 270; ++len)
        runs.insert(runs.end(), static_cast<std::size_t>(len), static_cast<uint8_t>(len % 16));
    std::vector<Case> cases = {
        {"blank screen", ScreenWidth, ScreenHeight,
         std::vector<uint8_t>(ScreenWidth * ScreenHeight, 0)},
        {"noise", ScreenWidth, ScreenHeight, noise},
        {"one pixel", 1, 1, {15}},
        {"stripes", 7, 3, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 0, 0, 0, 0, 0, 1}},
        {"runs", static_cast<int>(runs.size()), 1, runs},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Made anew for each case, because Decode appends to chunks.
        DecodedPng png;
        Decode(EncodePng(c.pixels.data(), c.width, c.height), png);
        // Without this the comparisons below would run on a half-filled result.
        if (HasFatalFailure())
            return;
        EXPECT_EQ(png.width, uint32_t(c.width));
        EXPECT_EQ(png.height, uint32_t(c.height));
        EXPECT_EQ(png.raw, ExpectedRows(c.pixels, c.width, c.height));
    }
}

TEST(Png, ScreenshotHeaderAndPalette) {
    headless::Reset();
    std::vector<uint8_t> pixels(ScreenWidth * ScreenHeight);
    // Stripes of 37 pixels do not divide the width of 640 evenly, so the pattern shifts from row
    // to row and a mixed-up row would show.
    for (std::size_t i = 0; i < pixels.size(); ++i)
        pixels[i] = static_cast<uint8_t>((i / 37) % 16);
    DecodedPng png;
    Decode(EncodePng(pixels.data(), ScreenWidth, ScreenHeight), png);
    ASSERT_FALSE(HasFatalFailure());
    // The exact list also demands a single IDAT, and no tRNS when no transparent colour is given.
    EXPECT_EQ(png.chunks, (std::vector<std::string>{"IHDR", "PLTE", "IDAT", "IEND"}));
    EXPECT_EQ(png.width, 640u);
    EXPECT_EQ(png.height, 480u);
    EXPECT_EQ(png.header[8], 8) << "bit depth";
    EXPECT_EQ(png.header[9], 3) << "palette colour";
    EXPECT_EQ(png.header[10], 0);
    EXPECT_EQ(png.header[11], 0);
    EXPECT_EQ(png.header[12], 0) << "not interlaced";
    ASSERT_EQ(png.palette.size(), 48u);
    for (int i = 0; i < 16; ++i) {
        // Packs the three bytes with red on top, the layout in which kPalette holds its colours.
        const uint32_t rgb = uint32_t(png.palette[3 * i]) << 16 |
                             uint32_t(png.palette[3 * i + 1]) << 8 | png.palette[3 * i + 2];
        EXPECT_EQ(rgb, kPalette[i]) << "colour " << i;
    }
    EXPECT_EQ(png.raw, ExpectedRows(pixels, ScreenWidth, ScreenHeight));
}

TEST(Png, TransparentColourIsMarkedBeforeTheImageData) {
    const std::vector<uint8_t> pixels = {5, 0, 15, 5, 5, 5};
    DecodedPng png;
    Decode(EncodePng(pixels.data(), 3, 2, 5), png);
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_EQ(png.chunks, (std::vector<std::string>{"IHDR", "PLTE", "tRNS", "IDAT", "IEND"}));
    // One alpha value per colour number, ending at the transparent colour 5. PNG treats palette
    // entries beyond the list as opaque, so the other ten need no value.
    EXPECT_EQ(png.transparency, (std::vector<uint8_t>{255, 255, 255, 255, 255, 0}));
    EXPECT_EQ(png.raw, ExpectedRows(pixels, 3, 2));
}

TEST(Png, HighBitsOfColourNumbersAreDropped) {
    const std::vector<uint8_t> pixels = {0x10, 0x2F, 0xFF, 0x07};
    DecodedPng png;
    Decode(EncodePng(pixels.data(), 2, 2), png);
    ASSERT_FALSE(HasFatalFailure());
    // Only the low four bits remain: 0x2F and 0xFF both become 0xF, and 0x10 becomes 0. The zeros
    // at positions 0 and 3 are the filter bytes of the two rows.
    EXPECT_EQ(png.raw, (std::vector<uint8_t>{0, 0x0, 0xF, 0, 0xF, 0x7}));
}

TEST(Png, SavedFileHoldsTheEncodedScreen) {
    headless::Reset();
    const std::string path = ::testing::TempDir() + "odhad-screen.png";
    ASSERT_TRUE(headless::SavePng(path));
    std::ifstream file(path, std::ios::binary);
    // The extra parentheses round the first iterator keep this from being parsed as a function
    // declaration.
    const std::vector<uint8_t> saved((std::istreambuf_iterator<char>(file)),
                                     std::istreambuf_iterator<char>());
    // Nothing is drawn after the save, so encoding the framebuffer again must give the same bytes.
    EXPECT_EQ(saved, EncodePng(Framebuffer(), ScreenWidth, ScreenHeight));
    std::remove(path.c_str());
    // A file that cannot be created is reported by the return value.
    EXPECT_FALSE(WritePng("/nonexistent-directory/x.png", Framebuffer(), 1, 1));
}

} // namespace
