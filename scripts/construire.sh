#!/usr/bin/env bash
# Installs what is missing and builds the project in build/ (or the folder given), Release.
set -euo pipefail
racine=$(cd "$(dirname "$0")/.." && pwd)
"$racine/scripts/dependances.sh"
dossier=${1:-$racine/build}
shift || true
cmake -S "$racine" -B "$dossier" -G Ninja -DCMAKE_BUILD_TYPE=Release "$@" >/dev/null
cmake --build "$dossier" -j "$(nproc)"
