#!/bin/sh
# Runs a test with its private home folders made first. Without them Qt falls
# back to a runtime folder shared with every program of the user, where a
# KOVA2k the user has open holds the single-instance lock.
# Usage: testhome.sh HOME COMMAND [ARG...]
home=$1
shift
mkdir -p "$home/config" "$home/data" "$home/cache" "$home/runtime" || exit 1
chmod 700 "$home/runtime" || exit 1
exec "$@"
