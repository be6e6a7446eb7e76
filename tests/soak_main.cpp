// Long soak of the whole program on the headless backend:
//     odhad_soak [key presses per kind of practice, default 1000000] [seed]
// Prints the figures; exits 1 when an invariant broke.
#include "tools/driver/soak.h"

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
    long keys = argc > 1 ? std::atol(argv[1]) : 1000000;
    uint64_t seed = argc > 2 ? std::strtoull(argv[2], nullptr, 10) : 20261222;
    const char* names[] = {"", "decimal", "percent", "fractions"};
    bool sound = true;
    for (int16_t mode = 1; mode <= 3; ++mode) {
        SoakResult r = RunSoak(mode, keys, seed + static_cast<uint64_t>(mode));
        std::printf("%-9s  %ld keys  %ld waits  %ld attempts scored  %ld exercises  %.2f s  "
                    "(%.1f us per key)\n",
                    names[mode], r.keys, r.waits, r.scored, r.exercises, r.seconds,
                    r.keys ? r.seconds * 1e6 / static_cast<double>(r.keys) : 0.0);
        for (const auto& v : r.violations)
            std::printf("  broken: %s\n", v.c_str());
        sound = sound && r.violations.empty();
    }
    return sound ? 0 : 1;
}
