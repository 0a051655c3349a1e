#!/usr/bin/env bash
# The main job: builds vimbo and runs every model on the bundled station season
# (NY Ithaca 13 E, 2022), printing the summary and writing the report folder.
set -euo pipefail
racine=$(cd "$(dirname "$0")/.." && pwd)
"$racine/scripts/construire.sh" "$racine/build" >/dev/null
exec "$racine/build/vimbo" season "$racine/data/NY_Ithaca_13_E-2022-hourly.csv" \
    --site 42.44,-76.25,-5 --out "$racine/vimbo-season-NY_Ithaca_13_E-2022" "$@"
