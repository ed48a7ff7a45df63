#!/usr/bin/env bash
# Sets up, builds and runs every test. Fails when any test failed, was skipped
# or did not run: scripts/deps.sh installs everything the tests need, so a
# skip means a broken set-up, not a pass.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh
# A file that differs from the project's formatting fails the run; the tests
# still run, so one pass shows everything.
status=0
scripts/format.sh --check || status=1
scripts/build.sh
cd "${BUILD_DIR:-build}"
mkdir -p Testing
junit="$PWD/Testing/kova-results.xml"
rm -f "$junit"
ctest --output-on-failure --no-tests=error --parallel "$(nproc)" --output-junit "$junit" "$@" || status=1
if [ ! -s "$junit" ]; then
  echo "test.sh: ctest wrote no results ($junit)" >&2
  exit 1
fi
# Every test must have run to the end; anything else is listed and fails.
python3 - "$junit" <<'EOF' || status=1
import sys
import xml.etree.ElementTree as ET

cases = ET.parse(sys.argv[1]).getroot().iter("testcase")
bad = []
total = 0
for case in cases:
    total += 1
    state = case.get("status", "")
    if case.find("skipped") is not None or state in ("notrun", "disabled"):
        message = case.find("skipped")
        why = message.get("message", "") if message is not None else state
        bad.append(f"{case.get('name')}: not run or skipped ({why})")
    elif case.find("failure") is not None or case.find("error") is not None or state != "run":
        bad.append(f"{case.get('name')}: failed")
if total == 0:
    bad.append("no tests ran")
for line in bad:
    print("test.sh: " + line, file=sys.stderr)
sys.exit(1 if bad else 0)
EOF
exit "$status"
