// Thousands of random attempts through the whole program in each kind of practice, every
// results screen compared with a pupil's own reckoning in exact fractions: the correct value
// from the random numbers, the answer from the keys typed, and from these the deviation, the
// cap, the count, the average, the texts and the history column.
#include "app/program_main.h"
#include "tools/driver/soak.h"
#include "tests/test_support.h"

#include <cstdint>
#include <numeric>
#include <ostream>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace {

using namespace testing_support;

// An exact fraction. The typed denominators are kept to a few values so that every sum of
// deviations has a denominator dividing 138600 and never overflows.
struct Rational {
    int64_t n = 0;
    int64_t d = 1;

    Rational(int64_t num = 0, int64_t den = 1) : n(num), d(den) {
        if (d < 0) {
            n = -n;
            d = -d;
        }
        const int64_t g = std::gcd(n < 0 ? -n : n, d);
        if (g > 1) {
            n /= g;
            d /= g;
        }
    }
    friend Rational operator+(Rational a, Rational b) {
        const int64_t g = std::gcd(a.d, b.d);
        return {a.n * (b.d / g) + b.n * (a.d / g), a.d / g * b.d};
    }
    friend Rational operator-(Rational a, Rational b) { return a + Rational(-b.n, b.d); }
    friend Rational operator*(Rational a, Rational b) { return {a.n * b.n, a.d * b.d}; }
    friend Rational operator/(Rational a, Rational b) { return {a.n * b.d, a.d * b.n}; }
    friend bool operator>(Rational a, Rational b) { return (a - b).n > 0; }
    Rational Abs() const { return {n < 0 ? -n : n, d}; }
    // Rounded to a whole number, halves up (the value is never negative here).
    int64_t Rounded() const { return (2 * n + d) / (2 * d); }
    double ToDouble() const { return static_cast<double>(n) / static_cast<double>(d); }
};

std::string Padded(std::string text, std::size_t width) {
    return text.size() < width ? std::string(width - text.size(), ' ') + text : text;
}

// The statistics of one exercise as the pupil works them out.
struct Reckoning {
    int attempts = 0;
    Rational sum;
    std::vector<std::string> history = std::vector<std::string>(38, " "); // rows 1..37

    void Score(Rational deviation, std::string& deviationText) {
        ++attempts;
        sum = sum + deviation;
        deviationText = Padded(std::to_string(deviation.Rounded()), 2) + "%";
        const std::string entry = deviationText.substr(0, 3);
        if (attempts <= 37) {
            history[static_cast<std::size_t>(attempts)] = entry;
        } else {
            for (std::size_t i = 1; i <= 36; ++i)
                history[i] = history[i + 1];
            history[37] = entry;
        }
    }
    std::string AverageText() const {
        const int64_t tenths = (sum * Rational(10) / Rational(attempts)).Rounded();
        return std::to_string(tenths / 10) + "." + std::to_string(tenths % 10);
    }
};

enum class Task { None, BarAdjust, BarEstimate, PieAdjust, PieEstimate, FractionPie, FractionBar };

Task TaskOf(int mode, int roll) {
    if (roll <= 3)
        return Task::BarAdjust;
    if (roll <= 5)
        return mode == Fractions ? Task::None : Task::BarEstimate;
    if (roll <= 7)
        return Task::PieAdjust;
    if (roll <= 9)
        return mode == Fractions ? Task::FractionPie : Task::PieEstimate;
    return Task::FractionBar;
}

struct OracleCase {
    int16_t mode;
    int attempts;
    uint64_t seed;
};

void PrintTo(const OracleCase& c, std::ostream* os) {
    *os << (c.mode == Decimal   ? "decimal"
            : c.mode == Percent ? "percent"
                                : "fractions")
        << ", " << c.attempts << " attempts, seed " << c.seed;
}

class ScoringOracle : public ProgramTest, public ::testing::WithParamInterface<OracleCase> {
  protected:
    // The random numbers since the last look, as (n, value).
    std::vector<std::pair<int16_t, int16_t>> randoms_;
    std::size_t next_ = 0;
    std::mt19937_64 rng_;
    std::string failure_;

    int Pick(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng_); }

    // The next random number, which must have been asked for with this n.
    int Draw(int16_t n) {
        if (next_ >= randoms_.size()) {
            failure_ = "no Random(" + std::to_string(n) + ") where one was due";
            return 0;
        }
        auto [asked, value] = randoms_[next_++];
        if (asked != n && failure_.empty())
            failure_ = "Random(" + std::to_string(asked) + ") where Random(" + std::to_string(n) +
                       ") was due";
        return value;
    }

    // A proper fraction in lowest terms, drawn as the fraction tasks draw it.
    std::pair<int, int> DrawFraction() {
        const int d = Draw(9) + 2;
        for (;;) {
            int n = Draw(11) + 1;
            if (n > 9)
                n = 1;
            if (!failure_.empty())
                return {1, d};
            if (n < d && std::gcd(n, d) == 1)
                return {n, d};
        }
    }

    // Keys for a typed field and the value they leave: digits, wipes by S, Backspace, Delete
    // or a third digit, and keys the field ignores.
    std::string TypeNumber(int& value, int onFailure, bool decimal) {
        std::string keys, digits;
        const int presses = Pick(0, 4);
        for (int i = 0; i < presses; ++i) {
            const int what = Pick(0, 9);
            if (what < 6) {
                const char c = static_cast<char>('0' + Pick(0, 9));
                keys += c;
                digits += c;
                if (digits.size() == 3)
                    digits.clear();
            } else if (what == 6) {
                keys += Pick(0, 1) ? "S" : Backspace;
                digits.clear();
            } else if (what == 7) {
                keys += Delete;
                digits.clear();
            } else {
                const std::string ignored[] = {"s", "x", Left, Up};
                keys += ignored[Pick(0, 3)];
            }
        }
        if (decimal && digits.size() == 1)
            digits += '0';
        value = digits.empty() ? onFailure : std::stoi(digits);
        return keys;
    }

    // Keys for a denominator of one of the values that keep the sums small, and that value.
    std::string TypeDenominator(int& value) {
        static const int values[] = {0,  1,  2,  3,  4,  5,  6,  7,  8, 9,
                                     10, 12, 14, 15, 20, 25, 30, 50, 99};
        const int pick = Pick(0, static_cast<int>(std::size(values)));
        if (pick == static_cast<int>(std::size(values))) {
            value = 1; // empty field
            return Pick(0, 1) ? "" : "7S";
        }
        value = values[pick];
        std::string digits = std::to_string(value);
        if (value < 10 && Pick(0, 1))
            digits = "0" + digits;
        return digits;
    }

    // Moves of an adjustment task: keys and their effect on the answer, within lo..hi.
    std::string Adjust(int& answer, int fast, int lo, int hi, bool pie) {
        std::string keys;
        const int presses = Pick(0, 6);
        for (int i = 0; i < presses; ++i) {
            const int what = Pick(0, 5);
            // The pie grows with left and up, the bar with right and up; K is the left arrow.
            if (what == 0 || what == 4) {
                keys += what == 0 ? Left : std::string("K");
                answer += pie ? fast : -fast;
            } else if (what == 1) {
                keys += Right;
                answer += pie ? -fast : fast;
            } else if (what == 2) {
                keys += Up;
                answer += 1;
            } else if (what == 3) {
                keys += Down;
                answer -= 1;
            } else {
                keys += "x"; // changes nothing, not even a starting answer below the limit
                continue;
            }
            answer = answer < lo ? lo : answer > hi ? hi : answer;
        }
        return keys;
    }
};

TEST_P(ScoringOracle, EveryResultsScreenShowsTheExactReckoning) {
    const OracleCase& c = GetParam();
    rng_.seed(c.seed);
    std::mt19937_64 randoms(c.seed ^ 0x5eed);
    headless::SetRandomHook([&](int16_t n) -> int16_t {
        const int16_t v =
            static_cast<int16_t>(std::uniform_int_distribution<int>(0, n - 1)(randoms));
        randoms_.emplace_back(n, v);
        return v;
    });

    enum class Phase { Task, Results };
    Phase phase = Phase::Task;
    Reckoning reckoning;
    std::string expectedText;
    Rational expectedDeviation;
    bool expectScore = false;
    int scored = 0, exercises = 0, checks = 0;
    std::string carried; // the second code of an arrow that ended a results screen
    bool toMenu = false;
    std::string posed; // what the last task posed, for the message
    std::string carriedBefore;

    headless::SetKeySource([&]() -> std::string {
        if (!failure_.empty())
            return "";
        if (InMenu()) {
            if (scored >= c.attempts)
                return Esc; // and the program ends
            ++exercises;
            reckoning = Reckoning{};
            randoms_.clear();
            next_ = 0;
            phase = Phase::Task;
            carried.clear();
            toMenu = false;
            return Times(Down, c.mode - 1) + Enter;
        }
        if (phase == Phase::Results) {
            ++checks;
            const auto fail = [&](const std::string& what) {
                if (failure_.empty())
                    failure_ = "attempt " + std::to_string(scored) + " (" + posed + "): " + what;
            };
            if (!expectScore) {
                fail("a results screen where none was due");
                return "";
            }
            if (state.attempts != reckoning.attempts)
                fail("attempts " + std::to_string(state.attempts));
            if (std::string(state.attemptsText) != std::to_string(reckoning.attempts))
                fail("attemptsText " + std::string(state.attemptsText));
            if (std::abs(state.deviation - expectedDeviation.ToDouble()) > 1e-9)
                fail("deviation " + std::to_string(state.deviation) + " target " +
                     std::to_string(state.target) + " answer " + std::to_string(state.answer) +
                     " scale " + std::to_string(state.scale) + " shape " +
                     std::to_string(state.barShape) + " carried " + carriedBefore + " for " +
                     std::to_string(expectedDeviation.n) + "/" +
                     std::to_string(expectedDeviation.d));
            if (std::string(state.deviationText) != expectedText)
                fail("deviationText \"" + std::string(state.deviationText) + "\" for \"" +
                     expectedText + "\"");
            if (std::abs(state.deviationSum - reckoning.sum.ToDouble()) > 1e-6)
                fail("deviationSum " + std::to_string(state.deviationSum));
            if (std::string(state.averageText) != reckoning.AverageText())
                fail("averageText \"" + std::string(state.averageText) + "\" for \"" +
                     reckoning.AverageText() + "\"");
            for (int i = 1; i <= 37; ++i)
                if (std::string(state.history[i]) != reckoning.history[static_cast<std::size_t>(i)])
                    fail("history row " + std::to_string(i));
            randoms_.clear();
            next_ = 0;
            phase = Phase::Task;
            expectScore = false;
            if (toMenu)
                return "x"; // the menu follows whatever the key
            const int leave = Pick(0, 299);
            if (leave == 0 || scored >= c.attempts)
                return Esc;
            if (leave < 30) {
                const std::string arrows[] = {Left, Right, Up, Down};
                const std::string arrow = arrows[Pick(0, 3)];
                carried = arrow.substr(1);
                return arrow;
            }
            return "x";
        }

        // A task waits for its first key: work out what it posed from its random numbers.
        const int roll = Draw(c.mode == Fractions ? 11 : 9) + 1;
        Task task = TaskOf(c.mode, roll);
        while (task == Task::None && failure_.empty()) // the pass ends and the next one rolls
            task = TaskOf(c.mode, Draw(11) + 1);
        Rational correct;
        std::string keys;
        Rational deviation;
        bool scoredTask = true;
        const std::string carry = carried;
        carriedBefore = carry;
        carried.clear();
        const bool decimal = c.mode == Decimal;
        switch (task) {
        case Task::BarAdjust:
        case Task::PieAdjust: {
            const bool pie = task == Task::PieAdjust;
            const bool thin = pie ? false : Draw(2) + 1 == 2;
            int target = Draw(90) + 10;
            if (c.mode == Fractions) {
                auto [n, d] = DrawFraction();
                target = static_cast<int>((Rational(100 * n, d)).Rounded());
            }
            int scale = 1, answer = 0, fast = 9, lo = 1, hi = 99;
            if (pie) {
                Draw(70);
                answer = Draw(50) + 5;
            } else {
                scale = Draw(3) + 1;
                Draw(100);
                if (thin)
                    scale = Draw(4) + 2;
                answer = Draw(50);
                fast = 6 * scale;
                hi = 100 * scale - 1;
            }
            // An arrow that ended the last results screen has already moved the answer.
            if (!carry.empty()) {
                const char code = carry[0];
                const int sign = pie ? (code == 'K' || code == 'H' ? 1 : -1)
                                     : (code == 'M' || code == 'H' ? 1 : -1);
                answer += sign * (code == 'H' || code == 'P' ? 1 : fast);
                answer = answer < lo ? lo : answer > hi ? hi : answer;
            }
            keys = Adjust(answer, pie ? 9 : fast, lo, hi, pie);
            if (Pick(0, 199) == 0) {
                keys += Esc;
                scoredTask = false;
                break;
            }
            keys += Enter;
            deviation = Rational(target * scale - answer).Abs() / Rational(scale);
            break;
        }
        case Task::BarEstimate:
        case Task::PieEstimate: {
            const int target = Draw(90) + 9;
            if (task == Task::BarEstimate) {
                Draw(3);
                Draw(100);
            } else {
                Draw(80);
            }
            int answer = 0;
            keys = TypeNumber(answer, 0, decimal);
            if (Pick(0, 199) == 0) {
                keys += Esc;
                scoredTask = false;
                break;
            }
            keys += Enter;
            deviation = Rational(target - answer).Abs();
            break;
        }
        case Task::FractionPie:
        case Task::FractionBar: {
            auto [n0, d0] = DrawFraction();
            if (task == Task::FractionPie) {
                Draw(80);
                correct = Rational(100 * n0, d0);
            } else {
                Draw(3);
                Draw(100);
                correct = Rational(Rational(100 * n0, d0).Rounded());
            }
            int numerator = 0, denominator = 1;
            // Often a fraction a whole number of wholes away from the correct one: the
            // deviations of exactly 0, 100 and 200 that the cap must tell apart.
            const bool near = Pick(0, 2) == 0;
            if (near) {
                numerator = n0 + Pick(0, 2) * d0;
                keys = std::to_string(numerator);
            } else {
                keys = TypeNumber(numerator, 0, false);
            }
            if (Pick(0, 199) == 0) {
                keys += Esc; // in the numerator field: nothing is scored
                scoredTask = false;
                break;
            }
            keys += Enter;
            if (Pick(0, 49) == 0) {
                // ESC in the denominator field: scored over the generated denominator, then
                // the menu.
                keys += Pick(0, 1) ? "4" : "";
                keys += Esc;
                denominator = d0;
                toMenu = true;
            } else if (near) {
                denominator = d0;
                keys += std::to_string(d0) + Enter;
            } else {
                keys += TypeDenominator(denominator) + Enter;
            }
            if (denominator == 0) {
                deviation = Rational(99);
            } else {
                deviation = (correct - Rational(100 * numerator, denominator)).Abs();
                if (deviation > Rational(100))
                    deviation = Rational(99);
            }
            break;
        }
        case Task::None:
            break;
        }
        if (next_ != randoms_.size() && failure_.empty())
            failure_ = std::to_string(randoms_.size() - next_) + " random numbers left over";
        posed = "task " + std::to_string(static_cast<int>(task)) + ", randoms";
        for (auto [n, v] : randoms_)
            posed += " " + std::to_string(n) + ":" + std::to_string(v);
        posed += ", keys";
        for (char k : keys)
            posed += " " + std::to_string(static_cast<unsigned char>(k));
        if (!scoredTask)
            return keys; // back to the menu
        expectScore = true;
        expectedDeviation = deviation;
        reckoning.Score(deviation, expectedText);
        ++scored;
        phase = Phase::Results;
        return keys;
    });

    EXPECT_EQ(headless::RunScripted(ProgramMain), 0);
    EXPECT_EQ(failure_, "");
    EXPECT_GE(scored, c.attempts);
    EXPECT_EQ(checks, scored);
    EXPECT_GT(exercises, 2);
    headless::SetKeySource(nullptr);
    headless::SetRandomHook(nullptr);
}

INSTANTIATE_TEST_SUITE_P(
    Modes, ScoringOracle,
    ::testing::Values(OracleCase{Decimal, 4000, 1}, OracleCase{Percent, 4000, 2},
                      OracleCase{Fractions, 4000, 3}),
    [](const auto& info) {
        const int16_t m = info.param.mode;
        return std::string(m == Decimal ? "Decimal" : m == Percent ? "Percent" : "Fractions");
    });

} // namespace
