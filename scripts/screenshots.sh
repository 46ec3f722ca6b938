#!/usr/bin/env bash
# Takes the README's two pictures again: the window (docs/window.png), the
# built program under a private X server, and the practice view
# (docs/practice.png), the built site in headless Chromium from 127.0.0.1;
# then the practice view's pictures in docs/practice/: half written, asking
# about ぜんぶけす, marked and with a はなまる, at 1024x768, 768x1024 and
# 500x900, in Chromium and in WebKitGTK (under a private X server).
#   scripts/screenshots.sh   after scripts/run.sh's build and scripts/build-web.sh
set -euo pipefail
cd "$(dirname "$0")/.."

program=build/release/app/horomi
for needed in "$program" build/web/index.html; do
    if [[ ! -e $needed ]]; then
        echo "screenshots: $needed is missing; build it first" >&2
        exit 1
    fi
done

# The window: a fresh settings folder, so that no choice of this machine's shows.
config=$(mktemp -d)
trap 'rm -rf "$config"' EXIT
XDG_CONFIG_HOME=$config QT_QPA_PLATFORM=xcb timeout 60 \
    xvfb-run -a -s "-screen 0 1024x768x24" \
    /usr/bin/python3 scripts/screenshots/window.py "$program" docs/window.png

# The practice view: a sheet with a few answers written and read.
timeout 120 /usr/bin/python3 scripts/screenshots/practice.py build/web docs/practice.png

# The practice view's states, in each engine.
timeout 180 /usr/bin/python3 scripts/screenshots/practice_states.py chromium build/web docs/practice
timeout 180 xvfb-run -a -s "-screen 0 1400x1100x24" \
    /usr/bin/python3 scripts/screenshots/practice_states.py webkit build/web docs/practice
