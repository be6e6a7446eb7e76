// The typed answer field in all three kinds of practice, in one table: the keys typed, and what
// they give: the value, the field's counter, the field's pixels and, for a fraction, the typed
// fraction in blue below the header bar.
#include "exercises/estimate_tasks.h"
#include "exercises/fraction_tasks.h"
#include "exercises/typed_number.h"
#include "tests/test_support.h"

#include <ostream>
#include <string>
#include <utility>
#include <vector>

namespace {

using namespace testing_support;

struct FieldCase {
    const char* name;
    int16_t mode;
    std::string numeratorKeys; // fractions: typed first, ENTER included; the table's field is
                               // then the denominator
    std::string keys;          // the field's keys, ENTER or ESC included
    bool entered;
    int value;
    int counter;
    const char* shown; // the digits the field shows at the end, after its decoration
    int numerator;     // fractions: the numerator scored
    const char *blueNumerator, *blueDenominator;
};

void PrintTo(const FieldCase& c, std::ostream* os) {
    *os << c.name;
}

struct Field {
    int16_t left, right, start, failValue;
};
constexpr Field kEstimate{440, 474, 444, 0};
constexpr Field kDenominator{310, 326, 311, 1};

// The white pixels around the field now, and then those of the field drawn afresh as it looks
// with these digits.
std::pair<std::vector<std::pair<int, int>>, std::vector<std::pair<int, int>>>
FieldPixels(Field f, int16_t mode, const std::string& digits) {
    auto shown = PixelsOf(f.left - 20, 0, f.right + 26, 24, 15);
    SetFillStyle(SolidFill, 0);
    Bar(f.left, 6, f.right, 18);
    SetColor(15);
    if (mode == Percent)
        OutTextXY(465, 3, "%");
    MoveTo(f.start, 3);
    if (mode == Decimal)
        OutText("0,");
    OutText(digits);
    return {shown, PixelsOf(f.left - 20, 0, f.right + 26, 24, 15)};
}

// The blue pixels of the typed fraction now, and as they look with these digits.
std::pair<std::vector<std::pair<int, int>>, std::vector<std::pair<int, int>>>
BlueFraction(const std::string& numerator, const std::string& denominator) {
    auto shown = PixelsOf(276, 39, 306, 72, 1);
    SetFillStyle(SolidFill, 15);
    Bar(276, 39, 306, 72);
    SetColor(1);
    Line(281, 54, 289, 54);
    OutTextXY(282, 37, numerator);
    OutTextXY(282, 54, denominator);
    return {shown, PixelsOf(276, 39, 306, 72, 1)};
}

class TypedFieldTable : public ProgramTest, public ::testing::WithParamInterface<FieldCase> {
  protected:
    void SetUp() override {
        ProgramTest::SetUp();
        OpenScreen();
    }
};

TEST_P(TypedFieldTable, KeysGiveTheValueTheFieldAndTheFraction) {
    const FieldCase& c = GetParam();
    const bool fraction = c.mode == Fractions;
    const Field field = fraction ? kDenominator : kEstimate;

    // The field on its own: value and counter as the field leaves them.
    state.mode = c.mode;
    SetFillStyle(SolidFill, 15);
    Bar(37, 5, 583, 19);
    headless::ScriptKeys(c.keys);
    const TypedNumber typed =
        ReadTypedNumber(field.left, field.right, field.start, field.failValue);
    EXPECT_EQ(typed.entered, c.entered);
    if (c.entered) {
        EXPECT_EQ(typed.value, c.value);
    }
    EXPECT_EQ(state.counter, c.counter);
    {
        auto [shown, expected] = FieldPixels(field, c.mode, c.shown);
        EXPECT_EQ(shown, expected) << "the field on its own";
    }

    // The same keys in the task that asks for them.
    SetUp();
    state.mode = c.mode;
    const std::string results = c.entered || fraction ? "x" : "";
    if (fraction) {
        // 1/4 on a bar: denominator, numerator, scale, height.
        ASSERT_TRUE(RunTask(FractionBarTask, {2, 0, 0, 30}, c.numeratorKeys + c.keys + results));
        EXPECT_EQ(state.numerator, c.numerator);
        EXPECT_EQ(state.denominator, c.entered ? c.value : 4);
        EXPECT_EQ(state.attempts, 1);
        auto [blue, expected] = BlueFraction(c.blueNumerator, c.blueDenominator);
        EXPECT_EQ(blue, expected) << "the blue fraction";
    } else {
        // Target 49 %, scale 1, height 50.
        ASSERT_TRUE(RunTask(BarEstimateTask, {40, 0, 30}, c.keys + results));
        EXPECT_EQ(state.attempts, c.entered ? 1 : 0);
        if (c.entered) {
            EXPECT_EQ(state.answer, c.value);
        }
    }
    EXPECT_EQ(state.leaveExercise, !c.entered);
    auto [shown, expected] = FieldPixels(field, c.mode, c.shown);
    EXPECT_EQ(shown, expected) << "the field in its task";
}

INSTANTIATE_TEST_SUITE_P(
    AllModes, TypedFieldTable,
    ::testing::Values(
        FieldCase{"DecimalSingleDigitStillShowsAsTyped", Decimal, "", "5" + Enter, true, 50, 0, "5",
                  0, "", ""},
        FieldCase{"DecimalLeadingZero", Decimal, "", "05" + Enter, true, 5, 0, "05", 0, "", ""},
        FieldCase{"DecimalEmpty", Decimal, "", Enter, true, 0, 1, "", 0, "", ""},
        FieldCase{"DecimalSOnAnEmptyField", Decimal, "", "S" + Enter, true, 0, 1, "", 0, "", ""},
        FieldCase{"DecimalBackspaceOnAnEmptyField", Decimal, "", Backspace + "7" + Enter, true, 70,
                  0, "7", 0, "", ""},
        FieldCase{"DecimalThirdDigitWipes", Decimal, "", "123" + Enter, true, 0, 1, "", 0, "", ""},
        FieldCase{"DecimalEscKeepsTheDigit", Decimal, "", "4" + Esc, false, 0, 1, "4", 0, "", ""},
        FieldCase{"PercentTwoDigits", Percent, "", "42" + Enter, true, 42, 0, "42", 0, "", ""},
        FieldCase{"PercentThirdDigitWipesAndRedrawsTheSign", Percent, "", "123" + Enter, true, 0, 1,
                  "", 0, "", ""},
        FieldCase{"PercentSWipes", Percent, "", "12S" + Enter, true, 0, 1, "", 0, "", ""},
        FieldCase{"PercentBackspaceOnAnEmptyField", Percent, "", Backspace + "3" + Enter, true, 3,
                  0, "3", 0, "", ""},
        FieldCase{"PercentDigitsAfterAWipe", Percent, "", "9" + Backspace + "88" + Enter, true, 88,
                  0, "88", 0, "", ""},
        // The characters on either side of the digits in the code page are no digits: Shift
        // with the full stop types ':' on a Czech keyboard.
        FieldCase{"PercentColonAndSlashBetweenDigitsAreIgnored", Percent, "", "4:/2" + Enter, true,
                  42, 0, "42", 0, "", ""},
        FieldCase{"DecimalColonOrSlashAloneLeavesTheFieldEmpty", Decimal, "", ":/" + Enter, true, 0,
                  1, "", 0, "", ""},
        FieldCase{"PercentEscKeepsTheDigits", Percent, "", "61" + Esc, false, 0, 2, "61", 0, "",
                  ""},
        FieldCase{"FractionEmptyNumeratorShowsNothing", Fractions, Enter, "4" + Enter, true, 4, 0,
                  "4", 0, "", "4"},
        FieldCase{"FractionEmptyDenominatorShowsNothing", Fractions, "3" + Enter, Enter, true, 1, 1,
                  "", 3, "3", ""},
        FieldCase{"FractionDenominatorWipedByS", Fractions, "1" + Enter, "5S" + Enter, true, 1, 1,
                  "", 1, "1", ""},
        FieldCase{"FractionDigitsShownAsTyped", Fractions, "05" + Enter, "08" + Enter, true, 8, 0,
                  "08", 5, "05", "08"},
        FieldCase{"FractionDenominatorThirdDigitWipes", Fractions, "2" + Enter, "123" + Enter, true,
                  1, 1, "", 2, "2", ""},
        FieldCase{"FractionBackspaceOnAnEmptyDenominator", Fractions, "7" + Enter,
                  Backspace + "9" + Enter, true, 9, 0, "9", 7, "7", "9"},
        FieldCase{"FractionEscInTheDenominatorDrawsNoBlueDenominator", Fractions, "2" + Enter,
                  "3" + Esc, false, 0, 1, "3", 2, "2", ""}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
