#!/usr/bin/env bash
# Checks the odhad .deb: its control fields, that every file lands where it belongs with the right
# permissions, the desktop entry, the metainfo, the icons, the manual pages, the installed program
# itself (also that its window's class is the one the desktop entry names, in a virtual display),
# and lintian.
#   packaging/check-package.sh <odhad_*.deb>
#   packaging/check-package.sh --from-build <build dir>   make the package first, then check it
#   packaging/check-package.sh --metainfo <file> <docs dir>
#       only the metainfo: valid, and every screenshot a web address whose picture is in docs/
# The package made with --from-build goes to a scratch folder, never into the build tree; CPACK
# names the cpack to use (default: the one on the PATH).
# "test && ok ... || fail ...": ok only prints, so that is an if-else here.
# shellcheck disable=SC2015
set -euo pipefail

usage() {
    echo "usage: $0 <package.deb> | --from-build <build dir> | --metainfo <file> <docs dir>" >&2
    exit 2
}

# Width and height from the IHDR chunk, which follows the 8-byte signature and 8 bytes of chunk
# length and type.
png_size() {
    od -An -tu1 -j16 -N8 "$1" |
        awk '{ print $1*16777216+$2*65536+$3*256+$4 "x" $5*16777216+$6*65536+$7*256+$8 }'
}
is_png() { [ "$(od -An -tx1 -N8 "$1" | tr -d ' \n')" = 89504e470d0a1a0a ]; }

if [ "${1:-}" = --metainfo ]; then
    [ $# -eq 3 ] || usage
    metainfo="$2"
    docs="$3"
    status=0
    appstreamcli validate --no-net --pedantic "$metainfo" || status=1
    images="$(sed -n 's:.*<image[^>]*>\(.*\)</image>.*:\1:p' "$metainfo")"
    [ -n "$images" ] || {
        echo "FAIL: no screenshots in $metainfo"
        status=1
    }
    for url in $images; do
        case "$url" in
        https://*) ;;
        *)
            echo "FAIL: not an https address: $url"
            status=1
            ;;
        esac
        picture="$docs/$(basename "$url")"
        if [ -f "$picture" ] && is_png "$picture" && [ "$(png_size "$picture")" = 640x480 ]; then
            echo "ok: $url is $picture"
        else
            echo "FAIL: $url has no 640x480 picture $picture"
            status=1
        fi
    done
    exit $status
fi

for tool in dpkg-deb lintian desktop-file-validate appstreamcli gzip od Xvfb xdotool xprop; do
    command -v "$tool" >/dev/null || {
        echo "$tool is needed" >&2
        exit 2
    }
done

scratch="$(mktemp -d "${TMPDIR:-/tmp}/odhad-package.XXXXXX")"
trap 'rm -rf "$scratch"' EXIT

case "${1:-}" in
--from-build)
    [ $# -eq 2 ] || usage
    build="$(cd "$2" && pwd)"
    echo "== making the package from $build"
    if ! "${CPACK:-cpack}" --config "$build/CPackConfig.cmake" -G DEB -B "$scratch/out" >"$scratch/cpack.log" 2>&1; then
        cat "$scratch/cpack.log"
        exit 1
    fi
    deb="$(ls "$scratch"/out/*.deb)"
    ;;
"" | -*) usage ;;
*)
    [ $# -eq 1 ] || usage
    deb="$1"
    ;;
esac

failures=0
fail() {
    echo "FAIL: $*"
    failures=$((failures + 1))
}
ok() { echo "ok: $*"; }

echo "== $(basename "$deb")"

# --- control fields ---------------------------------------------------------------------------
field() { dpkg-deb -f "$deb" "$1"; }
[ "$(field Package)" = odhad ] && ok "package name odhad" || fail "package name is $(field Package)"
version="$(field Version)"
case "$(field Section)" in
education | games) ok "section $(field Section)" ;;
*) fail "section is '$(field Section)'" ;;
esac
case "$(field Maintainer)" in
*"<"*".invalid>") ok "maintainer $(field Maintainer)" ;;
*) fail "maintainer '$(field Maintainer)' has no reserved address" ;;
esac
depends="$(field Depends)"
echo "   Depends: $depends"
# The window's display libraries, and none beside them: on X11 the X library, its MIT-SHM
# extension and xkbcommon's key symbols; on Wayland the client library, xkbcommon and libdecor.
for library in libx11-6 libxext6 libwayland-client0 libxkbcommon0 libdecor-0-0; do
    grep -Eq "(^|, )${library//./\\.}( |,|\$)" <<<"$depends" && ok "depends on $library" ||
        fail "no dependency on $library"
done
grep -Eqi 'sdl|libgl|libegl|gtk|qt' <<<"$depends" && fail "depends on another display library"
grep -Eq '(^|, )libc6( |,|$)' <<<"$depends" && ok "depends on libc6" || fail "no dependency on libc6"
grep -q -- '-dev' <<<"$depends" && fail "depends on a development package"

# --- files ------------------------------------------------------------------------------------
root="$scratch/root"
dpkg-deb -x "$deb" "$root"
desktops=("$root"/usr/share/applications/*.desktop)
if [ ${#desktops[@]} -ne 1 ] || [ ! -f "${desktops[0]}" ]; then
    fail "not exactly one desktop entry"
    echo "$failures check(s) failed"
    exit 1
fi
id="$(basename "${desktops[0]}" .desktop)"
echo "   id: $id"
sizes=(16 22 24 32 48 64 128 256)

expected=(
    ./usr/bin/odhad
    "./usr/share/applications/$id.desktop"
    "./usr/share/metainfo/$id.metainfo.xml"
    ./usr/share/man/man1/odhad.1.gz
    ./usr/share/man/cs/man1/odhad.1.gz
    ./usr/share/doc/odhad/copyright
    ./usr/share/doc/odhad/changelog.gz
)
for n in "${sizes[@]}"; do
    expected+=("./usr/share/icons/hicolor/${n}x${n}/apps/$id.png")
done
# Every file is expected and every expected file is there: nothing strays into the package.
diff <(printf '%s\n' "${expected[@]}" | sort) <(cd "$root" && find . ! -type d | sort) \
    >"$scratch/files.diff" && ok "the files are exactly the expected ones" || {
    fail "the files differ from the expected ones (< missing, > unexpected):"
    cat "$scratch/files.diff"
}

# Owners and permissions as stored in the archive: root, 0755 for folders and the program,
# 0644 for the rest.
while read -r mode owner _ _ _ path _; do
    case "$path" in
    */) want=drwxr-xr-x ;;
    ./usr/bin/odhad) want=-rwxr-xr-x ;;
    *) want=-rw-r--r-- ;;
    esac
    [ "$owner" = root/root ] || fail "$path is owned by $owner"
    [ "$mode" = "$want" ] || fail "$path has mode $mode, not $want"
done < <(dpkg-deb -c "$deb")
ok "owners and permissions checked"

# --- the program ------------------------------------------------------------------------------
program="$root/usr/bin/odhad"
if [ -x "$program" ]; then
    ok "usr/bin/odhad is executable"
    if command -v file >/dev/null; then
        file "$program" | grep -q 'ELF.*, stripped' && ok "the program is stripped" ||
            fail "the program is not stripped: $(file -b "$program")"
    fi
    # The installed program with the system's libraries, with no display to open (no X server,
    # no Wayland compositor): it must start, say why it cannot show its picture, and end with
    # status 1.
    set +e
    mkdir -p "$scratch/no-display"
    env -u DISPLAY -u WAYLAND_DISPLAY -u WAYLAND_SOCKET XDG_RUNTIME_DIR="$scratch/no-display" \
        timeout 20 "$program" >"$scratch/run.out" 2>"$scratch/run.err" </dev/null
    status=$?
    set -e
    if [ $status -eq 1 ] && [ -s "$scratch/run.err" ]; then
        ok "without a display the program ends with status 1: $(head -n 1 "$scratch/run.err")"
    else
        fail "without a display the program ended with status $status"
        cat "$scratch/run.err"
    fi
else
    fail "usr/bin/odhad is not executable"
fi

# --- desktop entry ----------------------------------------------------------------------------
desktop="${desktops[0]}"
if desktop-file-validate "$desktop" >"$scratch/desktop.log" 2>&1 && [ ! -s "$scratch/desktop.log" ]; then
    ok "desktop-file-validate"
else
    fail "desktop-file-validate:"
    cat "$scratch/desktop.log"
fi
for line in Name=Odhad Exec=odhad "Icon=$id" Terminal=false 'Categories=Education;Math;'; do
    grep -qxF "$line" "$desktop" && ok "desktop entry: $line" || fail "desktop entry lacks $line"
done
# A dock or task bar finds the entry of a window by the window's class.
wm_class="$(sed -n 's/^StartupWMClass=//p' "$desktop")"
if [ -z "$wm_class" ]; then
    fail "desktop entry has no StartupWMClass"
elif [ -x "$program" ]; then
    display_fd="$scratch/display"
    Xvfb -displayfd 3 -screen 0 640x480x24 -nolisten tcp 3>"$display_fd" >/dev/null 2>&1 &
    xvfb=$!
    for _ in $(seq 100); do
        [ -s "$display_fd" ] && break
        sleep 0.1
    done
    display=":$(head -n 1 "$display_fd")"
    # On this X server alone, whatever Wayland compositor the checking user's session has.
    env -u WAYLAND_DISPLAY -u WAYLAND_SOCKET XDG_RUNTIME_DIR="$scratch/no-display" \
        DISPLAY="$display" timeout 20 "$program" >/dev/null 2>&1 </dev/null &
    odhad=$!
    window="$(DISPLAY="$display" timeout 10 xdotool search --sync --pid "$odhad" --name '^Odhad$' 2>/dev/null | head -n 1 || true)"
    class=""
    [ -n "$window" ] && class="$(DISPLAY="$display" xprop -id "$window" WM_CLASS 2>/dev/null || true)"
    kill "$odhad" "$xvfb" 2>/dev/null || true
    wait "$odhad" "$xvfb" 2>/dev/null || true
    if [ "$class" = "WM_CLASS(STRING) = \"$wm_class\", \"$wm_class\"" ]; then
        ok "the window's class is the desktop entry's StartupWMClass $wm_class"
    else
        fail "the window's class (${class:-no window}) is not the desktop entry's StartupWMClass $wm_class"
    fi
fi
grep -q '^Comment=' "$desktop" && grep -q '^Comment\[cs\]=' "$desktop" &&
    ok "desktop entry: English and Czech comments" || fail "desktop entry lacks a comment"

# --- metainfo ---------------------------------------------------------------------------------
metainfo="$root/usr/share/metainfo/$id.metainfo.xml"
if appstreamcli validate --no-net --pedantic "$metainfo" >"$scratch/appstream.log" 2>&1; then
    ok "appstreamcli validate --no-net --pedantic"
else
    fail "appstreamcli validate:"
fi
sed 's/^/   /' "$scratch/appstream.log"
for want in "<id>$id</id>" "<launchable type=\"desktop-id\">$id.desktop</launchable>" \
    "<binary>odhad</binary>" "<release version=\"$version\" " 'xml:lang="cs"' \
    '<project_license>MIT</project_license>' '<metadata_license>CC0-1.0</metadata_license>'; do
    grep -qF "$want" "$metainfo" && ok "metainfo: $want" || fail "metainfo lacks $want"
done
while read -r url; do
    case "$url" in
    http://* | https://*) ;;
    *) fail "screenshot image is not a web address: $url" ;;
    esac
done < <(sed -n 's:.*<image[^>]*>\(.*\)</image>.*:\1:p' "$metainfo")

# --- icons ------------------------------------------------------------------------------------
for n in "${sizes[@]}"; do
    icon="$root/usr/share/icons/hicolor/${n}x${n}/apps/$id.png"
    [ -f "$icon" ] || continue
    is_png "$icon" || {
        fail "$n: not a PNG"
        continue
    }
    got="$(png_size "$icon")"
    [ "$got" = "${n}x${n}" ] || fail "icon ${n}x${n} is $got"
    grep -q tRNS "$icon" || fail "icon ${n}x${n} has no transparency"
    if command -v convert >/dev/null; then
        # The corners lie outside the round picture, the centre inside it.
        alpha="$(convert "$icon" -format '%[fx:p{0,0}.a] %[fx:p{w-1,h-1}.a] %[fx:p{w/2,h/2}.a]' info:)"
        [ "$alpha" = "0 0 1" ] || fail "icon ${n}x${n}: alpha at the corners and centre is $alpha"
    fi
done
ok "icons checked in ${#sizes[@]} sizes"

# --- manual pages and documentation -----------------------------------------------------------
# The English page and the Czech one, each with its sections in its language; man reads either
# without a warning.
check_manual() { # <page> <language> <sections...>
    local page="$1" language="$2" section warnings
    shift 2
    if ! gzip -t "$page" 2>/dev/null; then
        fail "the $language manual page is not gzip data"
        return
    fi
    for section in "$@"; do
        gzip -dc "$page" | grep -qx "\.SH $section" || fail "the $language manual page lacks $section"
    done
    gzip -dc "$page" | grep -q ODHAD_SEED || fail "the $language manual page does not explain ODHAD_SEED"
    if command -v man >/dev/null; then
        warnings="$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -E UTF-8 -l "$page" 2>&1 >/dev/null)"
        [ -z "$warnings" ] || fail "man warns of the $language manual page: $warnings"
    fi
    ok "the $language manual page's sections"
}
check_manual "$root/usr/share/man/man1/odhad.1.gz" English \
    NAME SYNOPSIS DESCRIPTION KEYS ENVIRONMENT '"EXIT STATUS"' FILES COPYRIGHT
check_manual "$root/usr/share/man/cs/man1/odhad.1.gz" Czech \
    JMÉNO POUŽITÍ POPIS KLÁVESY PROSTŘEDÍ '"NÁVRATOVÁ HODNOTA"' SOUBORY '"AUTORSKÁ PRÁVA"'
copyright="$root/usr/share/doc/odhad/copyright"
grep -q '^Copyright: ' "$copyright" && ok "copyright" || fail "copyright notice"
# The MIT licence, under its Debian name, with its text.
grep -qx 'License: Expat' "$copyright" && grep -q '^ Permission is hereby granted, free of charge' "$copyright" &&
    ok "copyright: License: Expat with its text" || fail "copyright does not give the Expat licence"
grep -q 'LicenseRef-' "$copyright" && fail "copyright still names a licence of its own"
gzip -dc "$root/usr/share/doc/odhad/changelog.gz" | head -n 1 | grep -qF "odhad ($version)" &&
    ok "changelog names $version" || fail "changelog does not start at $version"

# --- lintian ----------------------------------------------------------------------------------
echo "== lintian"
set +e
lintian --fail-on error --display-info "$deb" >"$scratch/lintian.log" 2>&1
status=$?
set -e
sed 's/^/   /' "$scratch/lintian.log"
if [ $status -eq 0 ] && ! grep -q '^E: ' "$scratch/lintian.log"; then
    ok "lintian: no errors ($(grep -c '^W: ' "$scratch/lintian.log" || true) warnings)"
else
    fail "lintian reports errors"
fi
# The program is built hardened: checked string functions, stack protection, read-only relocations.
for tag in hardening-no-fortify-functions hardening-no-relro hardening-no-bindnow; do
    grep -q "$tag" "$scratch/lintian.log" && fail "lintian: $tag" || ok "lintian: no $tag"
done

if [ $failures -ne 0 ]; then
    echo "$failures check(s) failed"
    exit 1
fi
echo "all package checks passed"
