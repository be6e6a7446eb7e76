// The black answer field in the header bar: up to two digits, read with the blocking ReadKey.
#pragma once

#include <cstdint>

struct TypedNumber {
    bool entered;  // true after ENTER, false after ESC
    int16_t value; // after ENTER: the typed integer, or the value on failure for an empty field
};

// The field is (left, 6)-(right, 18); its text starts at (startX, 3). In decimal practice it
// shows the prefix "0," and a single digit counts as tenths; in percent practice the suffix "%".
TypedNumber ReadTypedNumber(int16_t left, int16_t right, int16_t startX, int16_t failValue);
