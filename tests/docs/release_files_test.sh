#!/usr/bin/env bash
# The release files name the project's version and release day: the
# citation (version, date-released) and the changelog's newest heading
# ("## VERSION - DAY"), and the Debian changelog made from it parses with
# dpkg's own parser to that version.
#
#   release_files_test.sh SOURCE_DIR BUILD_DIR VERSION DAY
set -euo pipefail
source=$1 build=$2 version=$3 day=$4
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }

cff="$source/CITATION.cff"
cff_version=$(sed -n 's/^version: *"\{0,1\}\([^"]*\)"\{0,1\} *$/\1/p' "$cff")
cff_day=$(sed -n 's/^date-released: *"\{0,1\}\([^"]*\)"\{0,1\} *$/\1/p' "$cff")
[[ "$cff_version" == "$version" ]] || fail "CITATION.cff says version '$cff_version', the project $version"
[[ "$cff_day" == "$day" ]] || fail "CITATION.cff says date-released '$cff_day', the project $day"
grep -qx 'license: MIT' "$cff" || fail "CITATION.cff does not say license: MIT"

newest=$(grep -m1 '^## ' "$source/CHANGELOG.md" || true)
[[ "$newest" == "## $version - $day" ]] || fail "CHANGELOG.md's newest release is '$newest', not '## $version - $day'"

changelog="$build/dist/changelog.Debian.gz"
if [[ -f "$changelog" ]]; then
    plain=$(mktemp /tmp/qp_changelog_XXXXXX)
    trap 'rm -f "$plain"' EXIT
    zcat "$changelog" >"$plain"
    if parsed=$(dpkg-parsechangelog -l "$plain" -S Version 2>&1); then
        [[ "$parsed" == "$version" ]] || fail "changelog.Debian.gz's version is '$parsed', not $version"
    else
        fail "dpkg-parsechangelog refuses changelog.Debian.gz: $parsed"
    fi
else
    fail "no $changelog (built with the program)"
fi
[[ $failures -eq 0 ]] || exit 1
echo "CITATION.cff, CHANGELOG.md and changelog.Debian.gz: $version of $day"
