#!/usr/bin/env bash
# The run command: installs what is missing, builds, and starts what exists so far.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
cd "$root"
scripts/setup.sh
scripts/build.sh build/plain -DCMAKE_BUILD_TYPE=RelWithDebInfo
echo "Built into build/plain. The desktop tool and velmora-cli are not there yet."
