// What the texts for teachers say about the program, played on the program: the README's Czech
// sections, the help for pupils and teachers and the Czech manual page. Each test finds its
// statement in the texts (the examples are read from there) and checks it against what the
// program does.
#include "app/program_main.h"
#include "exercises/bar_adjust_task.h"
#include "exercises/estimate_tasks.h"
#include "exercises/fraction_tasks.h"
#include "exercises/pie_adjust_task.h"
#include "tools/driver/soak.h"
#include "tests/test_support.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <numeric>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace {

using namespace testing_support;

struct TeacherText {
    const char* name;
    const char* path; // in the source tree
};

const TeacherText kReadme{"README.md", "README.md"};
const TeacherText kSheet{"the help", ODHAD_SHEET_SOURCE};
const TeacherText kManual{"the Czech manual page", "packaging/odhad.cs.1"};

// A text with every run of blanks and line ends as one blank, as a reader reads it.
std::string Read(const TeacherText& text) {
    std::ifstream in(std::string(ODHAD_SOURCE_DIR) + "/" + text.path, std::ios::binary);
    std::ostringstream all;
    all << in.rdbuf();
    std::string flat;
    for (char c : all.str()) {
        const bool blank = c == ' ' || c == '\n' || c == '\r' || c == '\t';
        if (!blank)
            flat.push_back(c);
        else if (!flat.empty() && flat.back() != ' ')
            flat.push_back(' ');
    }
    return flat;
}

// A number as the texts write it at text[at]: digits, maybe with a decimal comma and more digits.
std::size_t NumberEnd(const std::string& text, std::size_t at) {
    auto digits = [&](std::size_t i) {
        while (i < text.size() && text[i] >= '0' && text[i] <= '9')
            ++i;
        return i;
    };
    std::size_t end = digits(at);
    if (end > at && end + 1 < text.size() && text[end] == ',' && text[end + 1] >= '0' &&
        text[end + 1] <= '9')
        end = digits(end + 1);
    return end;
}

// Every place where the text reads as the pattern, in which each '@' stands for a number: the
// whole place first, then its numbers.
std::vector<std::vector<std::string>> Matches(const std::string& text, std::string_view pattern) {
    std::vector<std::vector<std::string>> all;
    for (std::size_t start = 0; start < text.size();) {
        std::vector<std::string> match{""};
        std::size_t at = start;
        bool matched = true;
        for (char p : pattern) {
            if (p == '@') {
                const std::size_t end = NumberEnd(text, at);
                matched = end > at;
                match.push_back(text.substr(at, end - at));
                at = end;
            } else {
                matched = at < text.size() && text[at] == p;
                ++at;
            }
            if (!matched)
                break;
        }
        if (!matched) {
            ++start;
            continue;
        }
        match[0] = text.substr(start, at - start);
        all.push_back(match);
        start = at;
    }
    return all;
}

// A deviation as the texts write it: one decimal, a decimal comma.
std::string Czech(double value) {
    char text[16];
    std::snprintf(text, sizeof text, "%.1f", value);
    std::string czech(text);
    std::replace(czech.begin(), czech.end(), '.', ',');
    return czech;
}

class TeacherTextTest : public ProgramTest {
  protected:
    void SetUp() override {
        ProgramTest::SetUp();
        OpenScreen();
    }

    // A fraction task with the fraction n/d, answered with the keys; false when it waits for a
    // key on its results. The bar at scale 2, the pie of radius 150.
    bool Fraction(bool pie, int n, int d, const std::string& keys) {
        state.mode = Fractions;
        std::vector<int16_t> randoms = {static_cast<int16_t>(d - 2), static_cast<int16_t>(n - 1)};
        if (pie)
            randoms.push_back(50);
        else
            randoms.insert(randoms.end(), {1, 30});
        return RunTask(pie ? FractionPieTask : FractionBarTask, randoms, keys);
    }
};

// Every proper fraction in lowest terms that the tasks pose: 1..9 over 2..10.
std::vector<std::pair<int, int>> PosedFractions() {
    std::vector<std::pair<int, int>> all;
    for (int d = 2; d <= 10; ++d)
        for (int n = 1; n < d; ++n)
            if (std::gcd(n, d) == 1)
                all.emplace_back(n, d);
    return all;
}

std::string Typed(int n, int d) {
    return std::to_string(n) + Enter + std::to_string(d) + Enter;
}

TEST_F(TeacherTextTest, AnExactAnswerScoresZeroButAFractionTypedForABar) {
    for (const TeacherText& text : {kReadme, kSheet, kManual})
        EXPECT_NE(Read(text).find("Přesná odpověď má odchylku 0, až na zlomek napsaný k pruhu."),
                  std::string::npos)
            << text.name;

    // The estimates of a share, in both kinds of practice, typed exactly.
    for (int16_t mode : {Decimal, Percent})
        for (bool pie : {false, true})
            for (int target = 9; target <= 98; ++target) {
                SetUp();
                state.mode = mode;
                const std::vector<int16_t> randoms =
                    pie ? std::vector<int16_t>{static_cast<int16_t>(target - 9), 50}
                        : std::vector<int16_t>{static_cast<int16_t>(target - 9), 1, 30};
                char digits[3];
                std::snprintf(digits, sizeof digits, "%02d", target);
                ASSERT_FALSE(
                    RunTask(pie ? PieEstimateTask : BarEstimateTask, randoms, digits + Enter));
                ASSERT_EQ(state.attempts, 1);
                EXPECT_EQ(state.deviation, 0) << mode << " " << pie << " " << target;
            }

    // A bar and a pie set exactly: the start of the fill is the target, Enter at once.
    SetUp();
    state.mode = Percent;
    ASSERT_FALSE(RunTask(BarAdjustTask, {0, 30, 0, 30, 40}, Enter)); // block bar, 40 %
    EXPECT_EQ(state.deviation, 0);
    SetUp();
    state.mode = Percent;
    ASSERT_FALSE(RunTask(PieAdjustTask, {30, 40, 35}, Enter)); // 40 %
    EXPECT_EQ(state.deviation, 0);

    // A fraction typed for a pie is measured exactly; for a bar, against the whole percentage
    // the bar shows, so some right fractions score more than nothing there.
    int above = 0;
    for (auto [n, d] : PosedFractions()) {
        SetUp();
        ASSERT_FALSE(Fraction(true, n, d, Typed(n, d)));
        EXPECT_EQ(state.deviation, 0) << n << "/" << d << " on a pie";
        SetUp();
        ASSERT_FALSE(Fraction(false, n, d, Typed(n, d)));
        above += state.deviation > 0;
    }
    EXPECT_GT(above, 0);
}

TEST_F(TeacherTextTest, TheExamplesOfARightFractionForABarScoreAsTheTextsSay) {
    for (const TeacherText& text : {kReadme, kSheet, kManual}) {
        const std::string said = Read(text);
        // "1/3 jako 33 %": the bar shows the fraction as that whole percentage.
        const auto shown = Matches(said, "@/@ jako @ %");
        EXPECT_GE(shown.size(), 2u) << text.name;
        for (const auto& m : shown) {
            SetUp();
            ASSERT_FALSE(Fraction(false, std::stoi(m[1]), std::stoi(m[2]), Typed(1, 1)));
            EXPECT_EQ(state.target, std::stoi(m[3])) << text.name << ": " << m[0];
            EXPECT_EQ(state.fractionPercent, std::stoi(m[3])) << text.name << ": " << m[0];
        }
        // "1/3 dostane 0,3": the right fraction typed for that bar.
        const auto scored = Matches(said, "@/@ dostane @");
        EXPECT_GE(scored.size(), 2u) << text.name;
        for (const auto& m : scored) {
            SetUp();
            const int n = std::stoi(m[1]);
            const int d = std::stoi(m[2]);
            ASSERT_FALSE(Fraction(false, n, d, Typed(n, d)));
            EXPECT_EQ(Czech(state.deviation), m[3]) << text.name << ": " << m[0];
        }
    }
}

TEST_F(TeacherTextTest, ARightFractionForABarScoresAtMostWhatTheTextsSayAndShowsAsZeroOrOne) {
    double most = 0;
    std::set<std::string> column;
    for (auto [n, d] : PosedFractions()) {
        SetUp();
        ASSERT_FALSE(Fraction(false, n, d, Typed(n, d)));
        most = std::max(most, state.deviation);
        column.insert(std::string(state.history[1].view()));
    }
    EXPECT_EQ(column, (std::set<std::string>{" 0%", " 1%"}));
    for (const TeacherText& text : {kReadme, kSheet, kManual}) {
        const std::string said = Read(text);
        EXPECT_NE(said.find("malou odchylku, nejvýš " + Czech(most) + " "), std::string::npos)
            << text.name;
        EXPECT_NE(said.find("ve sloupci vpravo se ukáže jako 0 nebo 1."), std::string::npos)
            << text.name;
    }
}

TEST_F(TeacherTextTest, AThirdDigitClearsTheFieldAndIsNotKept) {
    for (const TeacherText& text : {kReadme, kSheet, kManual}) {
        const std::string said = Read(text);
        EXPECT_NE(said.find("třetí číslice smaže celé pole i sebe a odpověď se píše znovu"),
                  std::string::npos)
            << text.name;
        // "(1, 2, 3, 4 a Enter je odpověď 4)", played in percent practice.
        const auto examples = Matches(said, "(@, @, @, @ a Enter je odpověď @)");
        ASSERT_EQ(examples.size(), 1u) << text.name;
        const auto& m = examples[0];
        SetUp();
        state.mode = Percent;
        const std::string keys = m[1] + m[2] + m[3] + m[4] + Enter;
        ASSERT_FALSE(RunTask(BarEstimateTask, {40, 1, 30}, keys));
        EXPECT_EQ(state.answer, std::stoi(m[5])) << text.name;
    }
}

TEST_F(TeacherTextTest, EscInTheDenominatorWaitsForAKeyAfterTheResultsBeforeTheMenu) {
    for (const TeacherText& text : {kReadme, kManual})
        EXPECT_NE(Read(text).find("Esc v poli pro jmenovatele úlohu ještě vyhodnotí (napsaný "
                                  "čitatel se jmenovatelem ze zadání), ukáže výsledek, počká na "
                                  "libovolnou klávesu a teprve potom se vrátí do nabídky."),
                  std::string::npos)
            << text.name;
    // Fraction practice: roll 8 (a fraction pie), 3/8, radius 150; the numerator 1, then Esc.
    const std::string keys = Down + Down + Enter + "1" + Enter + Esc;
    EXPECT_EQ(RunProgram(keys, {7, 6, 2, 50}), -1);
    EXPECT_EQ(state.attempts, 1);
    EXPECT_FALSE(InMenu()); // the results wait
    SetUp();
    EXPECT_EQ(RunProgram(keys + "x", {7, 6, 2, 50}), -1);
    EXPECT_TRUE(InMenu());
}

TEST_F(TeacherTextTest, TheDecimalValuesAreThoseTheTasksPose) {
    // The targets of every task of decimal practice, each random target in turn (the target is
    // the one Random(90) of each task).
    std::set<std::string> posed;
    for (void (*task)() : {BarAdjustTask, PieAdjustTask, BarEstimateTask, PieEstimateTask})
        for (int16_t r = 0; r < 90; ++r) {
            SetUp();
            headless::SetRandomHook([r](int16_t n) { return n == 90 ? r : int16_t{0}; });
            state.mode = Decimal;
            ASSERT_FALSE(RunTask(task, {}, Enter));
            posed.insert(std::string(state.targetText.view()));
        }
    ASSERT_FALSE(posed.empty());
    // The range, and an example in it: which of the numbers each is.
    const struct {
        TeacherText text;
        const char* says;
        int low, high, example;
    } ranges[] = {
        {kReadme, "desetinná čísla se dvěma desetinnými místy od @ do @, například @", 1, 2, 3},
        {kManual, "například @; úlohy používají hodnoty od @ do @", 2, 3, 1},
    };
    for (const auto& range : ranges) {
        const std::string said = Read(range.text);
        const auto m = Matches(said, range.says);
        ASSERT_EQ(m.size(), 1u) << range.text.name;
        EXPECT_EQ(*posed.begin(), m[0][range.low]) << range.text.name;
        EXPECT_EQ(*posed.rbegin(), m[0][range.high]) << range.text.name;
        EXPECT_EQ(posed.count(m[0][range.example]), 1u) << range.text.name;
    }
}

} // namespace
