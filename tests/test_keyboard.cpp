// The keyboard service: key codes in order, waiting and polling, the buffer's limits.
#include "platform/headless/headless.h"
#include "platform/keyboard.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace std::string_literals;

// Checks ReadKey and KeyPressed on the headless backend, which supplies codes from two sources:
// those typed ahead and a script of key presses. Both are state shared by the whole process, so
// the fixture resets the backend before and after each test. Reading with nothing left throws
// ScriptExhausted, and the tests use that to show that no code remains.
class Keyboard : public ::testing::Test {
  protected:
    void SetUp() override { headless::Reset(); }
    void TearDown() override { headless::Reset(); }
};

TEST_F(Keyboard, TypedCodesArriveInOrderAndPollingTakesNothing) {
    headless::TypeAhead("ab\r");
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(KeyPressed());
    EXPECT_EQ(ReadKey(), 'a');
    EXPECT_TRUE(KeyPressed());
    EXPECT_EQ(ReadKey(), 'b');
    EXPECT_EQ(ReadKey(), keys::Enter);
    EXPECT_THROW(ReadKey(), headless::ScriptExhausted);
}

TEST_F(Keyboard, TypedAheadCodesComeBeforeScriptedOnes) {
    headless::TypeAhead("x");
    headless::ScriptKeys("y");
    EXPECT_EQ(ReadKey(), 'x');
    EXPECT_EQ(headless::KeysLeft(), 1u);
    EXPECT_EQ(ReadKey(), 'y');
}

// One scripted press of Down gives two codes. The first ReadKey takes the whole press off the
// script, so only "q" is left there, and the poll is answered by the waiting second code without
// touching "q".
TEST_F(Keyboard, ExtendedKeyLeavesBothCodesWaiting) {
    headless::ScriptKeys(keyscript::Down + "q");
    EXPECT_EQ(ReadKey(), keys::Extended);
    EXPECT_EQ(headless::KeysLeft(), 1u) << "one press, two codes";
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
    // This second empty poll moves "b" from the script into the waiting codes, so KeysLeft drops
    // to 0 while "b" can still be read.
    EXPECT_TRUE(KeyPressed());
    EXPECT_EQ(headless::KeysLeft(), 0u);
    EXPECT_EQ(ReadKey(), 'b');
}

TEST_F(Keyboard, ReadKeyOnAnExhaustedScriptThrows) {
    EXPECT_THROW(ReadKey(), headless::ScriptExhausted);
    headless::ScriptKeys("z");
    EXPECT_EQ(ReadKey(), 'z');
    EXPECT_THROW(ReadKey(), headless::ScriptExhausted);
}

TEST_F(Keyboard, BufferKeepsOrderAcrossItsWrapAndDropsCodesWhenFull) {
    // Interleaved typing and reading goes round the ring several times.
    int next = 0, expected = 0;
    // 20 rounds of 150 make 3000 codes, more than eleven times the 256 the buffer holds.
    for (int round = 0; round < 20; ++round) {
        std::string burst;
        for (int i = 0; i < 150; ++i)
            burst += static_cast<char>(1 + next++ % 250);
        headless::TypeAhead(burst);
        for (int i = 0; i < 150; ++i)
            ASSERT_EQ(ReadKey(), 1 + expected++ % 250);
    }
    // A burst longer than the buffer keeps its first 256 codes.
    std::string flood;
    for (int i = 0; i < 300; ++i)
        flood += static_cast<char>(i % 200);
    headless::TypeAhead(flood);
    // The last code kept is 255 % 200 = 55; the other 44 are dropped, as the throw below confirms.
    for (int i = 0; i < 256; ++i)
        ASSERT_EQ(ReadKey(), i % 200);
    EXPECT_THROW(ReadKey(), headless::ScriptExhausted);
}

} // namespace
