#!/usr/bin/env bash
# Installs what is missing, builds, and starts Lockmere. Until the program has
# its window and terminal front ends, this runs the engine's self-check.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
scripts/build.sh
echo "Lockmere has no front end yet; running the engine's self-check."
exec build/tools/lockmere-selfcheck "$@"
