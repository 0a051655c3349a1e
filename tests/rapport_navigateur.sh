#!/usr/bin/env bash
# End-to-end: the season report of the bundled station, rendered in headless Chromium; every
# chart must be laid out with a visible curve.
set -euo pipefail
vimbo=$1
donnees=$2
navigateur=$(command -v chromium || command -v chromium-browser || true)
[ -n "$navigateur" ] || { echo "chromium not found (install the Debian package chromium)"; exit 1; }
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
"$vimbo" season "$donnees/NY_Ithaca_13_E-2022-hourly.csv" --site 42.44,-76.25,-5 --out "$tmp/rapport" >/dev/null
attendus=$(grep -o '<svg class="graphique"' "$tmp/rapport/rapport.html" | wc -l)
options=(--headless --disable-gpu --disable-quic --no-first-run --disable-background-networking
         --disable-component-update --disable-sync --user-data-dir="$tmp/profil" --virtual-time-budget=5000)
[ "$(id -u)" -eq 0 ] && options+=(--no-sandbox)
dom=$(timeout 120 "$navigateur" "${options[@]}" --dump-dom "file://$tmp/rapport/rapport.html" 2>/dev/null)
graphiques=$(grep -o 'data-graphiques="[0-9]*"' <<<"$dom" | grep -o '[0-9]*' || true)
rendus=$(grep -o 'data-graphiques-rendus="[0-9]*"' <<<"$dom" | grep -o '[0-9]*' || true)
echo "charts in the file: $attendus; laid out by the browser: ${graphiques:-none}; with a visible curve: ${rendus:-none}"
[ "$attendus" -gt 0 ] && [ "${graphiques:-0}" -eq "$attendus" ] && [ "${rendus:-0}" -eq "$attendus" ]
