#!/usr/bin/env bash
# Sets up, builds and starts KOVA2k on the shipped sample data (under Xvfb
# when there is no display).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh
scripts/build.sh
app="${BUILD_DIR:-build}/Kovador/KOVA2k"
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  exec xvfb-run -a -s "-screen 0 1280x800x24" "$app"
fi
exec "$app"
