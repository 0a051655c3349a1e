#!/usr/bin/env bash
# End-to-end: the pages vimbo serve serves, opened in headless Chromium over the loopback: the
# index lists the station and links to its page; the station's page, reached through that link,
# lays out every chart with a visible curve; its CSV links resolve to files the service serves.
set -euo pipefail
vimbo=$1
donnees=$2
navigateur=$(command -v chromium || command -v chromium-browser || true)
[ -n "$navigateur" ] || { echo "chromium not found (install the Debian package chromium)"; exit 1; }
tmp=$(mktemp -d)
pid=
fin() { [ -n "$pid" ] && kill -TERM "$pid" 2>/dev/null && wait "$pid" 2>/dev/null; rm -rf "$tmp"; }
trap fin EXIT
"$vimbo" station add ithaca --data "$tmp/store" --name "Ithaca" --lang en >/dev/null
head -n 3300 "$donnees/NY_Ithaca_13_E-2022-hourly.csv" > "$tmp/ithaca.csv"
"$vimbo" ingest ithaca "$tmp/ithaca.csv" --data "$tmp/store" >/dev/null
"$vimbo" serve --data "$tmp/store" --listen 127.0.0.1:0 --port-file "$tmp/port" --quiet >/dev/null 2>"$tmp/serve.err" &
pid=$!
for _ in $(seq 1 300); do [ -s "$tmp/port" ] && break; sleep 0.1; done
[ -s "$tmp/port" ] || { echo "vimbo serve did not listen"; cat "$tmp/serve.err"; exit 1; }
base="http://127.0.0.1:$(cat "$tmp/port")"
options=(--headless --disable-gpu --disable-quic --no-first-run --disable-background-networking
         --disable-component-update --disable-sync --user-data-dir="$tmp/profil" --virtual-time-budget=5000)
[ "$(id -u)" -eq 0 ] && options+=(--no-sandbox)
fautes=0
index=$(timeout 120 "$navigateur" "${options[@]}" --window-size=1280,900 --dump-dom "$base/" 2>/dev/null)
lien=$(grep -o 'href="stations/ithaca/rapport.html"' <<<"$index" | head -n 1 || true)
echo "index: link to the station: ${lien:-none}"
[ -n "$lien" ] || fautes=1
# the page vimbo season writes for the same hours, as of the same day: before some models' start
# (firmness, say) a chart has nothing to draw yet, the same in both
"$vimbo" season "$tmp/ithaca.csv" --lang en --out "$tmp/reference" >/dev/null 2>&1
for largeur in 1280 400; do
    valeur() { grep -o "data-$2=\"[0-9.]*\"" <<<"$1" | grep -o '[0-9.]*' | head -n 1 || true; }
    dom=$(timeout 120 "$navigateur" "${options[@]}" --window-size="$largeur,900" --dump-dom \
          "$base/stations/ithaca/rapport.html" 2>/dev/null)
    reference=$(timeout 120 "$navigateur" "${options[@]}" --window-size="$largeur,900" --dump-dom \
          "file://$tmp/reference/rapport.html" 2>/dev/null)
    attendus=$(grep -o '<svg class="graphique"' <<<"$dom" | wc -l)
    graphiques=$(valeur "$dom" graphiques) rendus=$(valeur "$dom" graphiques-rendus)
    rendusReference=$(valeur "$reference" graphiques-rendus)
    echo "station page at $largeur px: $attendus charts, ${graphiques:-none} laid out, ${rendus:-none} with a visible curve (vimbo season's page: ${rendusReference:-none})"
    { [ "$attendus" -gt 0 ] && [ "${graphiques:-0}" -eq "$attendus" ] && [ "${rendus:-0}" -gt 0 ] &&
      [ "${rendus:-0}" -eq "${rendusReference:--1}" ]; } || fautes=1
done
# every CSV link of the page is served
liens=0
for f in $(grep -o 'href="[^"]*\.csv"' <<<"$dom" | sed 's/href="//; s/"$//' | sort -u); do
    code=$(/usr/bin/python3 -c 'import sys, urllib.request; print(urllib.request.urlopen(sys.argv[1]).status)' \
           "$base/stations/ithaca/$f" 2>/dev/null || echo failed)
    liens=$((liens + 1))
    [ "$code" = 200 ] || { echo "link $f: $code"; fautes=1; }
done
echo "CSV links of the page served: $liens"
[ "$liens" -gt 0 ] || fautes=1
exit "$fautes"
