/*
 * Defines the one shared state object and formats integers as text.
 */
#include "app/program_state.h"

#include <charconv>

ProgramState state;

ShortText<10> DigitsOf(int value) {
    char digits[12];
    // to_chars writes no terminator, so the length comes from end.
    auto [end, ec] = std::to_chars(digits, digits + sizeof digits, value);
    (void)ec;
    return ShortText<10>(std::string_view(digits, static_cast<std::size_t>(end - digits)));
}
