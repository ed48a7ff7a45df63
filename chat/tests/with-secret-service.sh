#!/bin/sh
# Runs a command with a Secret Service of its own: gnome-keyring with an
# unlocked login keyring in the test's private data folder, on the session
# bus that dbus-run-session started. The daemon ends with that bus.
set -e
eval "$(printf 'kova-test-keyring\n' | gnome-keyring-daemon --unlock --components=secrets)"
export GNOME_KEYRING_CONTROL
exec "$@"
