/*
 * Supplies uniform integers from one generator whose four state words all callers share. Randomize
 * replaces that state through Seed; without it Random starts from the fixed initial words and
 * gives the same sequence in each run. An override, once set, is asked first and may answer in the
 * generator's place.
 */
#include "platform/random.h"

#include "platform/backend.h"

#include <chrono>
#include <cstdlib>
#include <ctime>

namespace {

RandomOverride randomOverride = nullptr;

// xoshiro256** seeded through splitmix64: fast, well distributed, and the same sequence for the
// same seed on every platform.
uint64_t s[4] = {0x9E3779B97F4A7C15ULL, 0xBF58476D1CE4E5B9ULL, 0x94D049BB133111EBULL, 1};

uint64_t SplitMix(uint64_t& x) {
    uint64_t z = (x += 0x9E3779B97F4A7C15ULL);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
    return z ^ (z >> 31);
}

// k must be 1 to 63, as shifting by 64 is undefined.
uint64_t Rotl(uint64_t x, int k) {
    return (x << k) | (x >> (64 - k));
}

uint64_t Next() {
    uint64_t result = Rotl(s[1] * 5, 7) * 9;
    // Taken before s[1] changes below.
    uint64_t t = s[1] << 17;
    s[2] ^= s[0];
    s[3] ^= s[1];
    s[1] ^= s[2];
    s[0] ^= s[3];
    s[2] ^= t;
    s[3] = Rotl(s[3], 45);
    return result;
}

void Seed(uint64_t seed) {
    // SplitMix advances seed through its reference, so the four words differ even for seed 0. A
    // state of all zeros would make Next return 0 for ever.
    for (auto& word : s)
        word = SplitMix(seed);
}

// ODHAD_SEED fixes the sequence for reproducible runs of the real program.
bool SeedFromEnvironment(uint64_t& seed) {
    const char* text = std::getenv("ODHAD_SEED");
    if (text == nullptr || *text == '\0')
        return false;
    char* end = nullptr;
    unsigned long long value = std::strtoull(text, &end, 10);
    // Any trailing character rejects the whole text: "12x" falls back to the clocks.
    if (end == nullptr || *end != '\0')
        return false;
    seed = value;
    return true;
}

} // namespace

void SetRandomOverride(RandomOverride override) {
    randomOverride = override;
}

int16_t Random(int16_t n) {
    int16_t value = 0;
    if (randomOverride != nullptr && randomOverride(n, value))
        return value;
    if (n <= 1)
        return 0;
    // Rejection keeps every value equally likely.
    const uint64_t range = static_cast<uint64_t>(n);
    // The largest multiple of range that fits, less one range when the division is exact; for n =
    // 10 it ends in ...610, and the six values from there up are drawn again.
    const uint64_t limit = UINT64_MAX - UINT64_MAX % range;
    uint64_t r;
    do {
        r = Next();
    } while (r >= limit);
    return static_cast<int16_t>(r % range);
}

void Randomize() {
    uint64_t seed = 0;
    if (!SeedFromEnvironment(seed)) {
        auto now = std::chrono::system_clock::now().time_since_epoch();
        auto ticks = std::chrono::steady_clock::now().time_since_epoch();
        seed = static_cast<uint64_t>(
                   std::chrono::duration_cast<std::chrono::nanoseconds>(now).count()) ^
               (static_cast<uint64_t>(ticks.count()) << 1);
    }
    Seed(seed);
}
