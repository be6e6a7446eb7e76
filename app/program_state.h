// The program-wide state: one record, one instance for the whole run. Every routine reads and
// writes its fields directly.
#pragma once

#include "platform/short_text.h"

#include <cstdint>
#include <cstdlib>

enum ExerciseMode : int16_t { Decimal = 1, Percent = 2, Fractions = 3, Quit = 4 };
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
