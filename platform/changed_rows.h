// The rows a present has to send, for every backend that shows the picture (the Linux window on
// X11 and on Wayland, the Windows window, the page): of the drawn rows, those that now differ from
// what the screen shows, since a row drawn again with the pixels it had costs the screen nothing.
#pragma once

#include "platform/backend.h"
#include "platform/graph.h"

#include <cstdint>

struct ChangedRows {
    bool row[ScreenHeight];
    int first = ScreenHeight; // ScreenHeight and -1: none
    int last = -1;

    bool Any() const { return first <= last; }
};

// Compares the drawn rows of the frame with `shown` (the picture as the screen shows it), copies
// those that differ into it and marks them. Only row[first..last] is set.
void TakeChangedRows(uint8_t* shown, const uint8_t* frame, const DrawnRows& drawn,
                     ChangedRows& changed);

// The next run of marked rows at or after `first`, up to `last`: moves `first` to its top row and
// sets `end` to its bottom one; false when no marked row is left. A backend sends each run as one
// piece:
//     for (int r = from, end; NextRowRun(marked, r, last, end); r = end + 1)
inline bool NextRowRun(const bool* marked, int& first, int last, int& end) {
    while (first <= last && !marked[first])
        ++first;
    if (first > last)
        return false;
    end = first;
    while (end < last && marked[end + 1])
        ++end;
    return true;
}
