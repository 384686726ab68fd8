#!/bin/sh
# Runs one browser test file with node's test runner; where Chromium is missing it is a skip
# (status 77).
#   run-browser-test.sh NODE TEST_FILE
set -eu
chromium=${TRAILS_CHROMIUM:-/usr/bin/chromium}
if [ ! -x "$chromium" ]; then
    echo "browser test: chromium is not installed ($chromium; Debian package chromium)" >&2
    exit 77
fi
exec "$1" --test "$2"
