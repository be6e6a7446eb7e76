// The typed answer field.
#include "exercises/typed_number.h"
#include "tests/test_support.h"

#include <string>
#include <vector>

namespace {

using namespace testing_support;

// The place of one answer field on the screen and its fallback: left and right are the box's outer
// columns, start is the x where its text begins, and failValue is what ENTER gives when no digits
// stand in the field.
struct Field {
    int16_t left, right, start, failValue;
};
constexpr Field kEstimate{440, 474, 444, 0};
constexpr Field kNumerator{280, 296, 281, 0};
// Only an empty denominator gives 1; a typed "00" still gives 0.
constexpr Field kDenominator{310, 326, 311, 1};

// One row of the table. For ESC rows value is a filler and is not compared.
struct TypedCase {
    const char* name;
    int16_t mode;
    Field field;
    std::string keys;
    bool entered;
    int value;
    int counter;
    // What state.typedDigits holds afterwards, which can differ from the keys: "5" and ENTER in
    // Decimal leave "50".
    const char* digits;
};

// Test names say the case, not the bytes of the struct.
void PrintTo(const TypedCase& c, std::ostream* os) {
    *os << c.name;
}

class TypedNumberTest : public ProgramTest, public ::testing::WithParamInterface<TypedCase> {
  protected:
    // The white bar covers rows 5 to 19, so a field, which is black on rows 6 to 18, keeps a white
    // edge above and below.
    void SetUp() override {
        ProgramTest::SetUp();
        OpenScreen();
        SetFillStyle(SolidFill, 15);
        Bar(37, 5, 583, 19);
    }
    // The mode goes in through the shared state, since ReadTypedNumber has no parameter for it.
    // Mode and keys must both be set before the call, and the keys must end with ENTER or ESC,
    // which close the field.
    TypedNumber Read(int16_t mode, Field f, const std::string& keys) {
        state.mode = mode;
        headless::ScriptKeys(keys);
        return ReadTypedNumber(f.left, f.right, f.start, f.failValue);
    }
};

TEST_P(TypedNumberTest, KeysGiveTheValue) {
    const TypedCase& c = GetParam();
    TypedNumber result = Read(c.mode, c.field, c.keys);
    EXPECT_EQ(result.entered, c.entered);
    if (c.entered) {
        EXPECT_EQ(result.value, c.value);
    }
    EXPECT_EQ(state.counter, c.counter);
    EXPECT_EQ(state.typedDigits, c.digits);
    EXPECT_EQ(state.leaveExercise, !c.entered);
    // A field that closed early, say after its second digit, would leave keys behind.
    EXPECT_EQ(headless::KeysLeft(), 0u);
}

// After ENTER the counter is 0 if digits stood in the field and 1 if it was empty; after ESC it is
// the number of digits left. The third digit is lost in the wipe it causes: "1234" in Decimal
// keeps only "4", which gives 40.
INSTANTIATE_TEST_SUITE_P(
    Scripts, TypedNumberTest,
    ::testing::Values(
        TypedCase{"DecimalEmpty", Decimal, kEstimate, Enter, true, 0, 1, ""},
        TypedCase{"DecimalSingleDigitIsTenths", Decimal, kEstimate, "5" + Enter, true, 50, 0, "50"},
        TypedCase{"DecimalLeadingZero", Decimal, kEstimate, "05" + Enter, true, 5, 0, "05"},
        TypedCase{"DecimalFifty", Decimal, kEstimate, "50" + Enter, true, 50, 0, "50"},
        TypedCase{"DecimalZero", Decimal, kEstimate, "0" + Enter, true, 0, 0, "00"},
        TypedCase{"DecimalThirdDigitWipes", Decimal, kEstimate, "123" + Enter, true, 0, 1, ""},
        TypedCase{"DecimalAfterWipe", Decimal, kEstimate, "1234" + Enter, true, 40, 0, "40"},
        TypedCase{"PercentSingleDigit", Percent, kEstimate, "5" + Enter, true, 5, 0, "5"},
        TypedCase{"PercentLeadingZero", Percent, kEstimate, "05" + Enter, true, 5, 0, "05"},
        TypedCase{"PercentTwoDigits", Percent, kEstimate, "42" + Enter, true, 42, 0, "42"},
        TypedCase{"PercentEmpty", Percent, kEstimate, Enter, true, 0, 1, ""},
        TypedCase{"PercentThirdDigitWipes", Percent, kEstimate, "123" + Enter, true, 0, 1, ""},
        TypedCase{"CapitalSWipes", Percent, kEstimate, "12S" + Enter, true, 0, 1, ""},
        TypedCase{"BackspaceWipesAll", Percent, kEstimate, "12" + Backspace + "7" + Enter, true, 7,
                  0, "7"},
        TypedCase{"WipeOnAnEmptyField", Percent, kEstimate, "S" + Backspace + "3" + Enter, true, 3,
                  0, "3"},
        TypedCase{"DeleteWipes", Decimal, kEstimate, "4" + Delete + "2" + Enter, true, 20, 0, "20"},
        TypedCase{"ExtendedDigitEntersTheDigit", Percent, kEstimate,
                  std::string("\0"
                              "5",
                              2) +
                      "1" + Enter,
                  true, 51, 0, "51"},
        TypedCase{"ArrowsDoNothing", Percent, kEstimate,
                  "4" + Right + Up + Left + Down + "2" + Enter, true, 42, 0, "42"},
        TypedCase{"LowercaseSDoesNothing", Percent, kEstimate, "4s2" + Enter, true, 42, 0, "42"},
        TypedCase{"LettersDoNothing", Percent, kEstimate, "a4b" + Enter, true, 4, 0, "4"},
        TypedCase{"EscKeepsTheDigits", Percent, kEstimate, "42" + Esc, false, 0, 2, "42"},
        TypedCase{"EscInDecimal", Decimal, kEstimate, "7" + Esc, false, 0, 1, "7"},
        TypedCase{"NumeratorEmpty", Fractions, kNumerator, Enter, true, 0, 1, ""},
        TypedCase{"NumeratorSingleDigitIsNotTenths", Fractions, kNumerator, "7" + Enter, true, 7, 0,
                  "7"},
        TypedCase{"DenominatorEmptyIsOne", Fractions, kDenominator, Enter, true, 1, 1, ""},
        TypedCase{"DenominatorZero", Fractions, kDenominator, "00" + Enter, true, 0, 0, "00"},
        TypedCase{"DenominatorTwoDigits", Fractions, kDenominator, "12" + Enter, true, 12, 0,
                  "12"}),
    [](const auto& info) { return std::string(info.param.name); });

// The white pixels of the estimate field after drawing `text` at its start as the field does.
std::vector<std::pair<int, int>> Expected(int16_t mode, const std::string& digits) {
    // This paints over the live field, so a test must collect its own pixels before calling here.
    SetFillStyle(SolidFill, 0);
    Bar(440, 6, 474, 18);
    SetColor(15);
    if (mode == Percent)
        OutTextXY(465, 3, "%");
    // OutText moves the drawing position on, so the digits land right after the prefix when there
    // is one.
    MoveTo(444, 3);
    if (mode == Decimal)
        OutText("0,");
    OutText(digits);
    // The area reaches 20 pixels left and 26 right of the box, so stray white there shows up too.
    return PixelsOf(420, 0, 500, 24, 15);
}

// Takes over SetUp and Read but runs without a parameter, so these tests must not call GetParam.
class TypedFieldScreenTest : public TypedNumberTest {};

TEST_F(TypedFieldScreenTest, DecimalDigitsFollowThePrefix) {
    // ESC adds no zero in Decimal, so the digits stay "4"; ENTER would make them "40".
    Read(Decimal, kEstimate, "4" + Esc);
    auto shown = PixelsOf(420, 0, 500, 24, 15);
    EXPECT_EQ(shown, Expected(Decimal, "4"));
    EXPECT_TRUE(AllColor(440, 6, 443, 18, 0)); // left of the text the field is black
}

// The sign at x 465 lies inside the box, so whatever clears the box has to draw it again.
TEST_F(TypedFieldScreenTest, PercentSignStaysWhateverIsTyped) {
    Read(Percent, kEstimate, "42" + Esc);
    auto shown = PixelsOf(420, 0, 500, 24, 15);
    EXPECT_EQ(shown, Expected(Percent, "42"));
}

TEST_F(TypedFieldScreenTest, AWipeLeavesTheEmptyFieldWithItsDecoration) {
    // The 3 wipes the field and is not kept, so ESC closes it with only "0," showing.
    Read(Decimal, kEstimate, "123" + Esc);
    auto shown = PixelsOf(420, 0, 500, 24, 15);
    EXPECT_EQ(shown, Expected(Decimal, ""));
}

TEST_F(TypedFieldScreenTest, DrawsOnlyInsideItsField) {
    // One byte per pixel, row by row, taken before the field draws.
    std::vector<uint8_t> before(Framebuffer(), Framebuffer() + ScreenWidth * ScreenHeight);
    Read(Fractions, kNumerator, "9" + Enter);
    EXPECT_GT(CountColor(280, 6, 296, 18, 15), 0); // the digit
    EXPECT_GT(CountColor(280, 6, 296, 18, 0), 0);  // on black
    // The box's edges, columns 280 and 296 and rows 6 and 18, belong to the field and are skipped.
    for (int y = 0; y < ScreenHeight; ++y)
        for (int x = 0; x < ScreenWidth; ++x)
            if (x < 280 || x > 296 || y < 6 || y > 18) {
                ASSERT_EQ(At(x, y), before[static_cast<std::size_t>(y * ScreenWidth + x)])
                    << x << "," << y;
            }
}

TEST_F(TypedFieldScreenTest, ChangesNoOtherFieldOfTheState) {
    // Distinct values other than zero, so that a reset or a mixed-up write is noticed.
    state.answer = 17;
    state.numerator = 3;
    state.denominator = 7;
    state.target = 55;
    state.attempts = 4;
    state.key = 99;
    state.targetText = "0,55";
    Read(Percent, kEstimate, "3" + Enter);
    EXPECT_EQ(state.answer, 17);
    EXPECT_EQ(state.numerator, 3);
    EXPECT_EQ(state.denominator, 7);
    EXPECT_EQ(state.target, 55);
    EXPECT_EQ(state.attempts, 4);
    EXPECT_EQ(state.key, 99);
    EXPECT_EQ(state.targetText, "0,55");
    EXPECT_EQ(state.mode, Percent);
    // The last key read stays in keyText, while state.key is left alone.
    EXPECT_EQ(state.keyText, "\r");
}

} // namespace
