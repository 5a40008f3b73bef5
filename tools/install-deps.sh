#!/usr/bin/env bash
# Installs the Debian packages the build, the tests and the program need.
# Quick when everything is there: one dpkg-query, no network.
set -euo pipefail

PACKAGES=(
  build-essential cmake pkg-config
  libsdl2-dev libx11-dev libfreetype-dev libfontconfig-dev
  fonts-nanum fonts-dejavu-core
  locales
  libgtest-dev googletest libbenchmark-dev
  nlohmann-json3-dev
  xvfb xauth xdotool x11-utils imagemagick
  python3
  openbox
)

# A German locale (decimal comma) for the test that number formatting does
# not follow the user's locale. The test builds one itself when this is
# missing, only more slowly. Korean and English for the platform's texts in
# either language (openbox: the end-to-end tests under a window manager).
LOCALES=(de_DE.UTF-8 ko_KR.UTF-8 en_US.UTF-8)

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
[[ ${#missing[@]} -eq 0 && ${#missing_locales[@]} -eq 0 ]] && exit 0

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
