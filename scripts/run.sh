#!/usr/bin/env bash
# Installs what is missing, builds, and starts Lockmere's window. Arguments are
# passed on (file names and switches, as for lockmere-cli). Without a display,
# the window runs on a virtual X server (Xvfb) and says so.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
scripts/build.sh
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "No display found: starting Lockmere on a virtual X server (Xvfb); nothing will be visible."
  echo "Stop it with Ctrl-C."
  exec xvfb-run -a build/src/ui/lockmere "$@"
fi
exec build/src/ui/lockmere "$@"
