#!/usr/bin/env bash
# Checks that the program is reproducible: the same sources, copied to two folders of different
# names and built in build folders of different names, must give the same binary, byte for byte.
#   packaging/check-reproducible.sh <source dir> [build type]
# CMAKE names the cmake to use and CXX the compiler (defaults: those on the PATH); JOBS the
# parallel jobs of each build (default 3).
set -euo pipefail

if [ $# -lt 1 ] || [ $# -gt 2 ]; then
    echo "usage: $0 <source dir> [build type]" >&2
    exit 2
fi
source_dir="$(cd "$1" && pwd)"
build_type="${2:-RelWithDebInfo}"
cmake="${CMAKE:-cmake}"
jobs="${JOBS:-3}"

scratch="$(mktemp -d "${TMPDIR:-/tmp}/odhad-reproducible.XXXXXX")"
trap '[ -n "${KEEP:-}" ] || rm -rf "$scratch"' EXIT

# The sources without build trees, version control or installed test modules.
copy_sources() {
    mkdir -p "$1"
    tar -C "$source_dir" --exclude='./build*' --exclude=./.git --exclude=node_modules -cf - . |
        tar -C "$1" -xf -
}

build() { # <source copy> <build dir> <log>
    "$cmake" -S "$1" -B "$2" -DCMAKE_BUILD_TYPE="$build_type" -DODHAD_BUILD_TESTS=OFF \
        -DODHAD_BUILD_BENCHMARKS=OFF >"$3" 2>&1 &&
        "$cmake" --build "$2" --parallel "$jobs" --target odhad >>"$3" 2>&1
}

copy_sources "$scratch/first-a1b2/odhad"
copy_sources "$scratch/second-c3d4/sources"
echo "== building $build_type twice: in $scratch/first-a1b2 and $scratch/second-c3d4"
build "$scratch/first-a1b2/odhad" "$scratch/first-a1b2/odhad/build" "$scratch/first-a1b2.log" &
first=$!
build "$scratch/second-c3d4/sources" "$scratch/second-c3d4/out-e5f6" "$scratch/second-c3d4.log" &
second=$!
status=0
wait $first || {
    cat "$scratch/first-a1b2.log"
    status=1
}
wait $second || {
    cat "$scratch/second-c3d4.log"
    status=1
}
[ $status -eq 0 ] || {
    echo "FAIL: a build failed"
    exit 1
}

a="$scratch/first-a1b2/odhad/build/odhad"
b="$scratch/second-c3d4/out-e5f6/odhad"
if cmp -s "$a" "$b"; then
    echo "ok: both builds give the same odhad ($(stat -c %s "$a") bytes, sha256 $(sha256sum <"$a" | cut -c1-16)…)"
else
    echo "FAIL: the two builds differ: $(stat -c %s "$a") and $(stat -c %s "$b") bytes"
    # Where the folders' names remain, if that is the cause.
    for dir in first-a1b2 second-c3d4 out-e5f6; do
        if grep -q -a "$dir" "$a" "$b"; then echo "   the name '$dir' is in a binary"; fi
    done
    exit 1
fi
