#include "exercises/typed_number.h"

#include "app/program_state.h"
#include "platform/graph.h"
#include "platform/keyboard.h"

namespace {

// An empty field: black, no digits, the decoration of the mode. The black fill and the white
// colour are set by the caller.
void StartField(int16_t left, int16_t right, int16_t startX) {
    Bar(left, 6, right, 18);
    MoveTo(startX, 3);
    state.counter = 0;
    state.typedDigits = "";
    if (state.mode == Decimal)
        OutText("0,"); // the digits follow the comma
    if (state.mode == Percent)
        OutTextXY(465, 3, "%"); // the digits start at the start position
}

} // namespace

TypedNumber ReadTypedNumber(int16_t left, int16_t right, int16_t startX, int16_t failValue) {
    SetFillStyle(SolidFill, 0);
    SetColor(15);
    StartField(left, right, startX);

    uint8_t code = 0;
    do {
        code = ReadKey();
        state.keyText = std::string_view(reinterpret_cast<const char*>(&code), 1);
        if (code == keys::Esc)
            state.leaveExercise = true;
        if (code > '/' && code < ':') {
            OutText(state.keyText);
            ++state.counter;
            state.typedDigits += state.keyText;
        }
        // "S" is also the second code of Delete; a third digit wipes the two before it.
        if (code == 'S' || code == keys::Backspace || state.counter == 3)
            StartField(left, right, startX);
    } while (code != keys::Enter && code != keys::Esc);

    if (code == keys::Esc)
        return {false, 0};
    if (state.mode == Decimal && state.counter == 1)
        state.typedDigits += "0"; // a single digit is tenths: 5 is 0,50
    if (state.typedDigits.empty()) {
        state.counter = 1; // the conversion fails at its first position
        return {true, failValue};
    }
    int value = 0;
    for (char c : state.typedDigits.view())
        value = value * 10 + (c - '0');
    state.counter = 0;
    return {true, static_cast<int16_t>(value)};
}
