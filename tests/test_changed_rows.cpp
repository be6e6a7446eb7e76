// The rows a present sends (platform/changed_rows.h), shared by the window on X11, on Wayland, on
// Windows and by the page: a row drawn with the pixels the screen shows is not sent, a row that
// was not drawn is not even looked at, and what is sent becomes what the screen shows.
#include "platform/changed_rows.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <utility>
#include <vector>

namespace {

struct Case {
    const char* what;
    std::vector<int> drawn;   // the rows drawing wrote
    std::vector<int> differ;  // the rows in which the frame differs from what is shown
    std::vector<int> changed; // the rows to send, lowest first
};

const Case kCases[] = {
    {"nothing drawn", {}, {3, 200}, {}},
    {"drawn again with the same pixels", {0, 1, 479}, {}, {}},
    {"one drawn row changed", {10, 11, 12}, {11}, {11}},
    {"a changed row that was not drawn is not looked at", {5}, {5, 6}, {5}},
    {"the bounds are those of the changed rows, not of the drawn",
     {0, 100, 240, 479},
     {100, 240},
     {100, 240}},
    {"the first and the last row", {0, 479}, {0, 479}, {0, 479}},
};

TEST(ChangedRows, AreTheDrawnRowsThatDifferFromWhatIsShown) {
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.what);
        std::vector<uint8_t> shown(ScreenWidth * ScreenHeight, 1);
        std::vector<uint8_t> frame = shown;
        for (int y : c.differ)
            frame[y * ScreenWidth + (y * 7) % ScreenWidth] = 9; // one pixel of the row
        DrawnRows drawn;
        for (int y : c.drawn) {
            drawn.row[y] = true;
            drawn.first = std::min(drawn.first, y);
            drawn.last = std::max(drawn.last, y);
        }
        const std::vector<uint8_t> before = shown;

        ChangedRows changed;
        std::memset(changed.row, 1, sizeof changed.row); // whatever the caller's memory held
        TakeChangedRows(shown.data(), frame.data(), drawn, changed);

        std::vector<int> sent;
        for (int y = changed.first; y <= changed.last; ++y)
            if (changed.row[y])
                sent.push_back(y);
        EXPECT_EQ(sent, c.changed);
        EXPECT_EQ(changed.Any(), !c.changed.empty());
        if (!c.changed.empty()) {
            EXPECT_EQ(changed.first, c.changed.front());
            EXPECT_EQ(changed.last, c.changed.back());
        }
        // The sent rows are now shown as the frame has them; every other row is as it was.
        for (int y = 0; y < ScreenHeight; ++y) {
            const bool isSent = std::find(sent.begin(), sent.end(), y) != sent.end();
            const uint8_t* expect = (isSent ? frame : before).data() + y * ScreenWidth;
            EXPECT_EQ(std::memcmp(shown.data() + y * ScreenWidth, expect, ScreenWidth), 0)
                << "row " << y;
        }
    }
}

// The first present after the screen opened sends every row; the same frame again, none.
TEST(ChangedRows, ASecondPresentOfTheSameFrameSendsNothing) {
    std::vector<uint8_t> shown(ScreenWidth * ScreenHeight, 0xFF); // nothing shown yet
    std::vector<uint8_t> frame(ScreenWidth * ScreenHeight, 3);
    DrawnRows drawn;
    std::memset(drawn.row, 1, sizeof drawn.row);
    drawn.first = 0;
    drawn.last = ScreenHeight - 1;
    ChangedRows changed;
    TakeChangedRows(shown.data(), frame.data(), drawn, changed);
    EXPECT_EQ(changed.first, 0);
    EXPECT_EQ(changed.last, ScreenHeight - 1);
    TakeChangedRows(shown.data(), frame.data(), drawn, changed);
    EXPECT_FALSE(changed.Any());
}

struct RunCase {
    const char* what;
    std::vector<int> marked;
    int from, last;                        // the rows looked at
    std::vector<std::pair<int, int>> runs; // first and last row of each
};

const RunCase kRunCases[] = {
    {"none marked", {}, 0, ScreenHeight - 1, {}},
    {"one row", {7}, 0, ScreenHeight - 1, {{7, 7}}},
    {"neighbours make one run", {3, 4, 5}, 0, ScreenHeight - 1, {{3, 5}}},
    {"a gap of one row makes two", {3, 5}, 0, ScreenHeight - 1, {{3, 3}, {5, 5}}},
    {"the first and the last row of the picture",
     {0, 1, 478, 479},
     0,
     ScreenHeight - 1,
     {{0, 1}, {478, 479}}},
    {"a run ends at the last row looked at", {10, 11, 12, 13}, 0, 11, {{10, 11}}},
    {"rows before the first looked at are not", {2, 3, 9}, 3, ScreenHeight - 1, {{3, 3}, {9, 9}}},
};

TEST(ChangedRows, AreSentInRunsOfNeighbours) {
    for (const RunCase& c : kRunCases) {
        SCOPED_TRACE(c.what);
        bool marked[ScreenHeight] = {};
        for (int y : c.marked)
            marked[y] = true;
        std::vector<std::pair<int, int>> runs;
        for (int r = c.from, end; NextRowRun(marked, r, c.last, end); r = end + 1)
            runs.emplace_back(r, end);
        EXPECT_EQ(runs, c.runs);
    }
}

} // namespace
