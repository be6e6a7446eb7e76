#!/usr/bin/env bash
# Checks that the commands the README and docs/ show still work, without running the long ones:
# every scripts/setup mode is one the script has, every ctest call names its build folder and
# selects tests that exist, every target exists, every path in the repository exists, every
# build folder is one that a mode or a shown configure makes, and the files' versions are the
# project's. Commands are those of the ```sh blocks and the inline `...` spans that start with
# scripts/setup, ctest or cmake. The folder build/ of the commands is checked against this build.
#   check_commands.sh <source folder> <build folder> [markdown files...]
set -uo pipefail

src="$1"
bin="$2"
shift 2
cd "$src" || exit 2
if [ $# -gt 0 ]; then
    docs=("$@")
else
    docs=(README.md docs/*.md)
fi

failures=0
fail() {
    echo "$1: $2" >&2
    failures=$((failures + 1))
}

# --- what the commands are checked against -----------------------------------------------------
# The modes of scripts/setup, from its usage line.
usage="$(scripts/setup 2>&1 >/dev/null)"
modes="$(sed -n 's/^usage: [^ ]* //p' <<<"$usage" | tr '|' ' ')"
[ -n "$modes" ] || fail scripts/setup "no usage line with its modes: $usage"
# The folder of each mode, from its line build="${ODHAD_BUILD_DIR:-<folder>}".
declare -A mode_folder=()
while read -r mode folder; do
    mode_folder[$mode]="$folder"
done < <(awk '/^[a-z]+\)$/ { mode = substr($0, 1, length($0) - 1) }
              match($0, /ODHAD_BUILD_DIR:-[^}]+/) && mode != "" {
                  print mode, substr($0, RSTART + 17, RLENGTH - 17); mode = "" }' scripts/setup)
declare -A folders=()
for folder in "${mode_folder[@]}"; do folders[$folder]=1; done
# Folders that CI configures.
while read -r folder; do folders[$folder]=1; done < <(grep -o -- '-B [^ ]*' .ci/run | cut -c4-)

version="$(sed -n 's/^CMAKE_PROJECT_VERSION:[A-Z]*=//p' "$bin/CMakeCache.txt")"
[ -n "$version" ] || fail "$bin" "no project version in CMakeCache.txt"
require_all="$(sed -n 's/^ODHAD_REQUIRE_ALL_TESTS:[A-Z]*=//p' "$bin/CMakeCache.txt")"

# The build's targets, read when a command first needs them.
targets=""
has_target() {
    if [ -z "$targets" ]; then
        targets="$(cmake --build "$bin" --target help 2>/dev/null | sed -n 's/^\.\.\. \([^ ]*\).*/\1/p')"
        [ -n "$targets" ] || fail "$bin" "cmake --build --target help lists no targets"
    fi
    grep -qxF -- "$1" <<<"$targets"
}
# Whether a name that this build lacks is one that a build with every suite has: a test, label or
# target that the CMake files name, left out here because a tool is missing or an option is off.
# A strict build (ODHAD_REQUIRE_ALL_TESTS) leaves nothing out.
left_out_here() {
    [ "$require_all" != ON ] &&
        grep -rqsF --include=CMakeLists.txt --include='*.cmake' -- "$1" CMakeLists.txt tests platform bench tools packaging
}
# A target the text names (with what to say before it in a failure): there, or left out here.
check_target() {
    has_target "$2" && return 0
    if left_out_here "$2"; then
        echo "$1: no target $2 in this build (left out?)"
    else
        fail "$1" "${3}no target $2 in the build"
    fi
}

# --- the commands -----------------------------------------------------------------------------
# One line per command: <file>:<line>:<command>; comments dropped, && split.
extract() {
    awk '
        function emit(text) {
            n = split(text, parts, /&&/)
            for (i = 1; i <= n; ++i) {
                c = parts[i]
                gsub(/^[ \t]+|[ \t]+$/, "", c)
                if (c != "") print FILENAME ":" FNR ":" c
            }
        }
        /^[ \t]*```/ {
            if (fence) fence = 0
            else if ($0 ~ /^[ \t]*```sh[ \t]*$/) fence = 1
            else fence = 2
            next
        }
        fence == 1 {
            line = $0
            sub(/(^|[ \t])#.*$/, "", line)
            emit(line)
            next
        }
        fence == 0 {
            rest = $0
            while (match(rest, /`[^`]+`/)) {
                span = substr(rest, RSTART + 1, RLENGTH - 2)
                rest = substr(rest, RSTART + RLENGTH)
                if (span ~ /^(scripts\/setup|ctest|cmake) /) emit(span)
            }
        }' "$@"
}

# The folders that the commands themselves configure count as known.
while IFS=: read -r _ _ command; do
    if [[ "$command" =~ (^|[[:space:]])-B[[:space:]]+([^[:space:]]+) ]]; then
        folders[${BASH_REMATCH[2]}]=1
    fi
done < <(extract "${docs[@]}")

# A path's build folder, if it lies in one (build/..., ./build-web/...): known or not.
check_folder() {
    local where="$1" path="${2#./}"
    local first="${path%%/*}"
    [[ "$first" == build* ]] || return 0
    [ -n "${folders[$first]:-}" ] ||
        fail "$where" "$path: $first/ is made by no scripts/setup mode, CI or shown configure"
}

# A word that names a file of the repository (a top-level folder of it, then more): it exists.
check_repository_path() {
    local where="$1" path="${2#./}"
    [[ "$path" == */* ]] || return 0
    local first="${path%%/*}"
    [[ "$first" == build* || "$first" == dist || ! -d "$first" ]] && return 0
    [ -e "$path" ] || fail "$where" "$path does not exist"
}

check_ctest() {
    local where="$1"
    shift
    local words=("$@") dir="" selection=() i
    for ((i = 1; i < ${#words[@]}; ++i)); do
        case "${words[i]}" in
        --test-dir) dir="${words[i + 1]:-}"; i=$((i + 1)) ;;
        -L | -LE | -R | -E) selection+=("${words[i]}" "${words[i + 1]:-}"); i=$((i + 1)) ;;
        esac
    done
    if [ -z "$dir" ]; then
        fail "$where" "'${words[*]}' has no --test-dir: from the repository it finds no tests"
        return
    fi
    check_folder "$where" "$dir/"
    [ "$dir" = build ] || return 0
    local listing count
    listing="$(ctest --test-dir "$bin" -N "${selection[@]}" 2>&1)"
    count="$(sed -n 's/^Total Tests: //p' <<<"$listing")"
    if [ "${count:-0}" -eq 0 ]; then
        # A suite that this build leaves out (a tool not installed) is no fault of the text.
        if [ ${#selection[@]} -gt 0 ] && left_out_here "${selection[1]}"; then
            echo "$where: '${words[*]}' selects no test in this build (a suite left out?)"
            return
        fi
        fail "$where" "'${words[*]}' selects no test"
    fi
}

check_cmake() {
    local where="$1"
    shift
    local words=("$@") dir="" wanted=() i
    for ((i = 1; i < ${#words[@]}; ++i)); do
        case "${words[i]}" in
        --build) dir="${words[i + 1]:-}"; i=$((i + 1)) ;;
        -B) check_folder "$where" "${words[i + 1]:-}/"; i=$((i + 1)) ;;
        -S) [ -d "${words[i + 1]:-}" ] || fail "$where" "no source folder ${words[i + 1]:-}"; i=$((i + 1)) ;;
        --target)
            while [ $((i + 1)) -lt ${#words[@]} ] && [[ "${words[i + 1]}" != -* ]]; do
                wanted+=("${words[i + 1]}")
                i=$((i + 1))
            done
            ;;
        esac
    done
    [ -n "$dir" ] || return 0
    check_folder "$where" "$dir/"
    [ "$dir" = build ] || return 0
    local target
    for target in "${wanted[@]}"; do
        check_target "$where" "$target" ""
    done
}

checked=0
while IFS=: read -r file line command; do
    where="$file:$line"
    read -ra words <<<"$command"
    # Leading assignments (VAR=value) and sudo are not the command.
    while [ ${#words[@]} -gt 0 ] && [[ "${words[0]}" =~ ^[A-Za-z_][A-Za-z0-9_]*= || "${words[0]}" == sudo ]]; do
        words=("${words[@]:1}")
    done
    [ ${#words[@]} -gt 0 ] || continue
    checked=$((checked + 1))
    for word in "${words[@]}"; do
        word="${word#*=}" # --flag=path, VAR=path
        check_repository_path "$where" "$word"
        [[ "$word" == */* ]] && check_folder "$where" "$word"
    done
    case "${words[0]}" in
    scripts/setup)
        mode="${words[1]:-}"
        [[ " $modes " == *" $mode "* ]] || fail "$where" "scripts/setup has no mode '$mode' (it has: $modes)"
        ;;
    ctest) check_ctest "$where" "${words[@]}" ;;
    cmake) check_cmake "$where" "${words[@]}" ;;
    build/*)
        # A program of this build: a target of its name.
        check_target "$where" "$(basename "${words[0]}")" "${words[0]}: "
        ;;
    esac
done < <(extract "${docs[@]}")
[ "$checked" -gt 0 ] || fail "${docs[*]}" "no commands found"

# --- what the text says of the folders and the versions ---------------------------------------
for doc in "${docs[@]}"; do
    # "`mode` in `folder/`": the folder the script gives that mode.
    while IFS= read -r pair; do
        mode="$(sed 's/^`\([a-z]*\)`.*/\1/' <<<"$pair")"
        folder="$(sed 's/.*`\(build[a-z-]*\)\/`$/\1/' <<<"$pair")"
        [ "${mode_folder[$mode]:-}" = "$folder" ] ||
            fail "$doc" "says that '$mode' builds in $folder/; scripts/setup: ${mode_folder[$mode]:-no such mode}"
    done < <(grep -o '`[a-z]*` in `build[a-z-]*/`' "$doc")
    while IFS= read -r name; do
        fail "$doc" "$name is not of version $version"
    done < <(grep -oE 'odhad(_[0-9][0-9.]*_amd64\.deb|-[0-9][0-9.]*-windows\.zip)' "$doc" |
        grep -vE "odhad(_${version//./\\.}_|-${version//./\\.}-)")
done

echo "$checked commands checked in ${docs[*]}"
[ "$failures" -eq 0 ]
