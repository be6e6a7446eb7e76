// The rows a present has to send, for the Linux window on X11 and on Wayland alike: of the drawn
// rows, those that now differ from what the window shows, since a row drawn again with the
// pixels it had costs the display nothing.
#pragma once

#include "platform/backend.h"
#include "platform/graph.h"

#include <cstdint>

namespace linuxwindow {

struct ChangedRows {
    bool row[ScreenHeight];
    int first = ScreenHeight; // ScreenHeight and -1: none
    int last = -1;

    bool Any() const { return first <= last; }
};

// Compares the drawn rows of the frame with `shown` (the picture as the window shows it), copies
// those that differ into it and marks them. Only row[first..last] is set.
void TakeChangedRows(uint8_t* shown, const uint8_t* frame, const DrawnRows& drawn,
                     ChangedRows& changed);

} // namespace linuxwindow
