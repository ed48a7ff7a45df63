#!/usr/bin/env bash
# Installs every Debian package the project needs to build, test and run.
# Idempotent: apt-get update runs once, and only missing packages are installed.
set -euo pipefail

packages=(
  build-essential cmake ninja-build ccache pkg-config git
  # The project's formatting is checked with its .clang-format (scripts/format.sh).
  clang-format
  qt6-base-dev qt6-base-dev-tools qt6-svg-dev qt6-multimedia-dev qt6-webengine-dev
  qt6-image-formats-plugins libgl-dev
  gstreamer1.0-plugins-base gstreamer1.0-plugins-good gstreamer1.0-libav
  libsqlite3-dev sqlite3 libarchive-dev libarchive-tools mdbtools-dev mdbtools libsodium-dev
  googletest libgtest-dev libgmock-dev
  xvfb xauth imagemagick fonts-dejavu-core
  ngircd openssl ca-certificates python3 poppler-utils unrtf sox lame hugo
  # The chat's IRCv3 and SASL tests: an InspIRCd with Atheme services, and
  # the login's password in a Secret Service of the test's own.
  inspircd atheme-services qtkeychain-qt6-dev gnome-keyring
  # MIDI files play through GStreamer's FluidSynth element and a small General MIDI sound font.
  gstreamer1.0-plugins-bad timgm6mb-soundfont
  # The music player's media controls are tested on a private session bus.
  dbus-daemon dbus-bin libglib2.0-bin
  # Screen readers' view of the programs: the accessibility bus and a client of it.
  at-spi2-core python3-pyatspi
  # The package: its dependencies, and the checks of its desktop files.
  dpkg-dev desktop-file-utils appstream lintian
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  SUDO=""
  if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
