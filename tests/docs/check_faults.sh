#!/usr/bin/env bash
# The command check finds each kind of stale command: one small document per fault, which it must
# refuse with the message that names it; and a document of sound commands, which it must pass.
#   check_faults.sh <source folder> <build folder>
set -uo pipefail
src="$1"
bin="$2"
check="$src/tests/docs/check_commands.sh"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
version="$(sed -n 's/^CMAKE_PROJECT_VERSION:[A-Z]*=//p' "$bin/CMakeCache.txt")"

failures=0
# case <name> <document text> <expected message, or "" for a document that must pass>
case_() {
    local name="$1" text="$2" expected="$3" out rc
    printf '%s\n' "$text" >"$work/$name.md"
    out="$(bash "$check" "$src" "$bin" "$work/$name.md" 2>&1)"
    rc=$?
    if [ -z "$expected" ]; then
        [ $rc -eq 0 ] || { echo "$name: refused a sound document: $out" >&2; failures=$((failures + 1)); }
        return
    fi
    if [ $rc -eq 0 ] || ! grep -qF -- "$expected" <<<"$out"; then
        echo "$name: expected a failure with \"$expected\", got (exit $rc): $out" >&2
        failures=$((failures + 1))
    fi
}

fence='```'
case_ sound "$fence"'sh
scripts/setup test   # a comment with ctest -L nothing
ctest --test-dir build -L window
cmake --build build --target odhad_screenshots && build/odhad_screenshots docs
packaging/check-package.sh build-package/odhad_'"$version"'_amd64.deb
'"$fence"'
Inline: `ctest --test-dir build -R screenshots_play_out`; `test` in `build/`.' ""
case_ no_mode "$fence"'sh
scripts/setup frobnicate
'"$fence" "scripts/setup has no mode 'frobnicate'"
case_ no_test_dir 'From the root, `ctest -L package` runs them.' "has no --test-dir"
case_ no_label "$fence"'sh
ctest --test-dir build -L no-such-label
'"$fence" "selects no test"
case_ no_test_name "$fence"'sh
ctest --test-dir build -R '"'"'^no_such_test$'"'"'
'"$fence" "selects no test"
case_ no_target "$fence"'sh
cmake --build build --target no_such_target
'"$fence" "no target no_such_target"
case_ no_program "$fence"'sh
build/tests/no_such_program 10
'"$fence" "no target no_such_program"
case_ no_path "$fence"'sh
packaging/no-such-check.sh
'"$fence" "packaging/no-such-check.sh does not exist"
case_ no_folder "$fence"'sh
sudo apt install ./build-nowhere/odhad_'"$version"'_amd64.deb
'"$fence" "build-nowhere/ is made by no scripts/setup mode"
case_ old_version 'The zip is `odhad-0.9.1-windows.zip`.' "odhad-0.9.1-windows.zip is not of version"
case_ wrong_folder 'It builds: `package` in `build/`.' "says that 'package' builds in build/"
case_ nothing 'No commands at all.' "no commands found"

[ "$failures" -eq 0 ] && echo "every fault found"
[ "$failures" -eq 0 ]
