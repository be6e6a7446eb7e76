// The program-wide state: one record, one instance for the whole run. Every routine reads and
// writes its fields directly.
#pragma once

#include "platform/short_text.h"

#include <cstdint>
#include <cstdlib>

enum ExerciseMode : int16_t { Decimal = 1, Percent = 2, Fractions = 3, Quit = 4 };

// The regions of the screen, by their two corner pixels (both included): painted by the exercise
// screen, drawn in by the tasks and the results.
struct ScreenRegion {
    int x1, y1, x2, y2;
};
inline constexpr ScreenRegion kWorkArea{36, 36, 584, 444};
inline constexpr ScreenRegion kHeaderBar{36, 5, 584, 20};
inline constexpr ScreenRegion kStatusBar{36, 460, 584, 475};
inline constexpr ScreenRegion kTargetBox{48, 48, 80, 80};
inline constexpr ScreenRegion kTaskArea{59, 90, 580, 440};
inline constexpr ScreenRegion kPieArea{60, 60, 580, 400};
inline constexpr ScreenRegion kHistoryColumn{595, 36, 616, 445};
// Where every pie of the tasks has its centre.
inline constexpr int kPieCentreX = 300;
inline constexpr int kPieCentreY = 250;
enum BarShape : int16_t { BlockBar = 1, ThinBar = 2 };

// An array indexed First..Last, as the program counts. An index outside is a program fault and
// stops the program at once rather than touching memory that is not the array's.
template <typename T, int First, int Last> class IndexedArray {
  public:
    T& operator[](int i) { return items_[Offset(i)]; }
    const T& operator[](int i) const { return items_[Offset(i)]; }

  private:
    static int Offset(int i) {
        if (i < First || i > Last)
            std::abort();
        return i - First;
    }
    T items_[Last - First + 1]{};
};

struct ProgramState {
    int16_t graphDriver = 0;
    int16_t graphMode = 0;
    int16_t fontId = 0;
    bool fractionRejected = false;
    bool leaveExercise = false;
    bool quitProgram = false;
    IndexedArray<ShortText<90>, 1, 15> menuItems;
    int16_t pieRadius = 0;
    int16_t menuItemCount = 0;
    int16_t counter = 0;
    int16_t barShape = 0;
    int16_t fastStep = 0;
    int16_t mode = 0;
    int16_t numerator = 0;
    int16_t denominator = 0;
    uint8_t menuKey = 0;
    uint8_t key = 0;
    int16_t taskRoll = 0;
    int16_t target = 0;
    int16_t originX = 0;
    int16_t originY = 0;
    int16_t barLength = 0;
    int16_t scale = 0;
    int16_t barHeight = 0;
    int16_t answer = 0;
    int16_t attempts = 0;
    int16_t previousAngle = 0;
    ShortText<10> targetText;
    ShortText<10> deviationText;
    ShortText<10> attemptsText;
    ShortText<10> averageText;
    ShortText<2> numeratorText;
    ShortText<2> denominatorText;
    double average = 0;
    double deviation = 0;
    double deviationSum = 0;
    double fractionPercent = 0;
    IndexedArray<ShortText<3>, 1, 40> history;
    ShortText<4> keyText;
    ShortText<4> typedDigits;
};

extern ProgramState state;

// Decimal digits of a value, without blanks; a minus sign for a negative one.
ShortText<10> DigitsOf(int value);
