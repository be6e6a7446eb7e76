#!/usr/bin/env bash
# The Czech texts have no word that hunspell's Czech dictionary does not know, but for the names
# and key names of tests/docs/czech_words.txt: the README's Czech sections, the help for pupils
# and teachers (assets/navod.txt, both the zip's and the page's parts), the page's own words
# (shell.html: titles, labels, texts and messages) and the Czech manual page.
#   check_czech.sh <source folder> [hunspell]
set -uo pipefail
cd "$1" || exit 2
hunspell="${2:-hunspell}"

czech_text() {
    # The README's sections with a Czech heading, up to the next heading of their level.
    awk '/^## / { czech = ($0 == "## Rychlý start pro učitele" || $0 == "## Pro učitele") }
         czech' README.md
    grep -vxE '\[(zip|page|both)\]' assets/navod.txt
    # The Czech manual page, as man shows its words: no comments, no header line, no macros or
    # escapes, no file names, nor the program's one English line, which it shows as it is.
    sed -e "/^'\\\\\"/d" -e '/^\.\\"/d' -e '/^\.TH /d' -e '/^\.B "BGI Error/d' -e '/^\.[A-Z]* \//d' \
        -e 's/^\.[A-Za-z]* *//' -e 's/\\\[mu\]/×/g' -e 's/\\(co/©/g' -e 's/\\-/-/g' -e 's/\\ / /g' \
        packaging/odhad.cs.1
    # The page: attribute texts, element texts and the script's messages with a Czech letter.
    sed -e '/^<style>$/,/^<\/style>$/d' -e 's/<style>[^<]*<\/style>//g' platform/web/shell.html |
        grep -oE '(title|aria-label)="[^"]*"|>[^<>]*<|'"'"'[^'"'"']*[áčďéěíňóřšťúůýžÁČĎÉĚÍŇÓŘŠŤÚŮÝŽ][^'"'"']*'"'"
}

words="$(czech_text |
    sed -e '/^[[:space:]]*```/,/^[[:space:]]*```/d' \
        -e 's/`[^`]*`//g' -e 's/](#[^)]*)/]/g' -e 's/&nbsp;/ /g' -e 's/@[A-Z_]*@//g' \
        -e 's/title="//; s/aria-label="//' |
    "$hunspell" -d cs_CZ -l | LC_ALL=C sort -u)"
allowed="$(grep -v '^#' tests/docs/czech_words.txt | LC_ALL=C sort -u)"
unknown="$(LC_ALL=C comm -23 <(printf '%s\n' "$words") <(printf '%s\n' "$allowed") | sed '/^$/d')"
if [ -n "$unknown" ]; then
    echo "Words that the Czech dictionary does not know (a misspelling, or a name to add to" >&2
    echo "tests/docs/czech_words.txt):" >&2
    printf '  %s\n' $unknown >&2
    exit 1
fi
echo "Czech text checked: $(czech_text | wc -w) words"
