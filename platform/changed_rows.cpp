/*
 * Narrows the drawn rows to those whose pixels differ, and updates the shown copy in the same
 * pass.
 */
#include "platform/changed_rows.h"

#include <algorithm>
#include <cstring>

void TakeChangedRows(uint8_t* shown, const uint8_t* frame, const DrawnRows& drawn,
                     ChangedRows& changed) {
    changed.first = ScreenHeight;
    changed.last = -1;
    for (int y = drawn.first; y <= drawn.last; ++y) {
        // Cleared even for undrawn rows, since flags from the previous call may remain between the
        // new first and last.
        changed.row[y] = false;
        if (!drawn.row[y])
            continue;
        uint8_t* was = shown + y * ScreenWidth;
        const uint8_t* now = frame + y * ScreenWidth;
        if (std::memcmp(was, now, ScreenWidth) == 0)
            continue;
        std::memcpy(was, now, ScreenWidth);
        changed.row[y] = true;
        changed.first = std::min(changed.first, y);
        changed.last = std::max(changed.last, y);
    }
}
