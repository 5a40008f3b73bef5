#!/usr/bin/env bash
# Installs the Debian packages the tool needs; quick when everything is there
# (one dpkg-query, no network).
#
#   tools/install-deps.sh          what building, running, installing and
#                                  packaging need (make, make run, make package)
#   tools/install-deps.sh --test   that and what the tests, benchmarks and the
#                                  fuzzer need (make test, make bench, make fuzz),
#                                  and the BIDS validator (npm package, version
#                                  below) into build-tools/ of the source tree
set -euo pipefail

BUILD_AND_RUN=(
  build-essential cmake pkg-config
  libsdl2-dev libx11-dev libxcb1-dev libfreetype-dev libfontconfig-dev libpng-dev
  libdbus-1-dev  # asking RealtimeKit for real-time scheduling of the sampling thread
  libxcb-xtest0-dev  # --validate moves the pointer with the XTest extension
  nlohmann-json3-dev  # header-only JSON for the sidecar
  fonts-nanum fonts-dejavu-core
  file  # CPack's dependency lookup (dpkg-shlibdeps) uses it
)
TESTS=(
  locales
  libgtest-dev googletest libbenchmark-dev
  xvfb xauth xdotool x11-utils imagemagick openbox
  x11-xserver-utils  # xrdb: a scaled desktop's Xft.dpi for the end-to-end tests
  desktop-file-utils appstream groff-base man-db
  python3  # the tick bench's statistics
  python3-jsonschema  # the end-to-end scripts check every sidecar against docs/sidecar.schema.json
  python3-numpy  # the Python module's tests of read_recordings(..., numpy=True)
  lintian  # the package test runs it on the Debian package
  dbus-daemon  # a private bus for the stand-in RealtimeKit of the real-time test
  clang libclang-rt-14-dev  # make fuzz: clang with libFuzzer and its sanitizer run-time
  iproute2 util-linux  # ip and unshare: the LSL tests' private network namespace
)
# A German locale (decimal comma) for the test that number formatting does
# not follow the user's locale. The test builds one itself when this is
# missing, only more slowly. Korean and English for the platform's texts in
# either language.
TEST_LOCALES=(de_DE.UTF-8 ko_KR.UTF-8 en_US.UTF-8)
# The BIDS validator for the export's test (tests/e2e/exports_test.sh),
# installed with npm into a folder of the source tree that git ignores; it
# needs Node.js and npm, Debian's when the machine has none.
BIDS_VALIDATOR_VERSION=1.15.0
ROOT=$(cd "$(dirname "$0")/.." && pwd)
BIDS_VALIDATOR_PREFIX="$ROOT/build-tools/bids-validator"

PACKAGES=("${BUILD_AND_RUN[@]}")
LOCALES=()
case "${1:-}" in
  "") ;;
  --test) PACKAGES+=("${TESTS[@]}"); LOCALES+=("${TEST_LOCALES[@]}")
          command -v node >/dev/null && command -v npm >/dev/null || PACKAGES+=(nodejs npm) ;;
  *) echo "usage: $0 [--test]" >&2; exit 2 ;;
esac

missing=()
for p in "${PACKAGES[@]}"; do
  status=$(dpkg-query -W -f='${Status}' "$p" 2>/dev/null || true)
  [[ "$status" == "install ok installed" ]] || missing+=("$p")
done
missing_locales=()
for l in "${LOCALES[@]}"; do
  # locale -a lists de_DE.UTF-8 as de_DE.utf8
  locale -a 2>/dev/null | grep -qix "${l/UTF-8/utf8}" || missing_locales+=("$l")
done
if [[ ${#missing[@]} -gt 0 || ${#missing_locales[@]} -gt 0 ]]; then
  SUDO=""
  if [[ $(id -u) -ne 0 ]]; then
    if command -v sudo >/dev/null; then SUDO="sudo"; else
      echo "Need root (or sudo) to install: ${missing[*]} ${missing_locales[*]}" >&2; exit 1
    fi
  fi
  if [[ ${#missing[@]} -gt 0 ]]; then
    echo "Installing missing packages: ${missing[*]}"
    export DEBIAN_FRONTEND=noninteractive
    $SUDO apt-get update -qq
    $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
  fi
  for l in "${missing_locales[@]}"; do
    echo "Generating locale $l"
    $SUDO localedef -i "${l%%.*}" -f "${l#*.}" "$l" || true
  done
fi

# The validator, unless that version is there already (one quick node call).
if [[ "${1:-}" == --test ]]; then
  installed=$(node -p "require('$BIDS_VALIDATOR_PREFIX/node_modules/bids-validator/package.json').version" \
              2>/dev/null || true)
  if [[ "$installed" != "$BIDS_VALIDATOR_VERSION" ]]; then
    echo "Installing bids-validator@$BIDS_VALIDATOR_VERSION into $BIDS_VALIDATOR_PREFIX"
    npm install --prefix "$BIDS_VALIDATOR_PREFIX" --no-audit --no-fund --loglevel=error \
      "bids-validator@$BIDS_VALIDATOR_VERSION"
  fi
fi
