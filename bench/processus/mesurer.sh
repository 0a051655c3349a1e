#!/usr/bin/env bash
# Whole-process timings of the command line against its floors, each pair run in turn by
# qel_chrono (so that a machine shared with other work slows both alike), after checking that
# each floor prints what the command prints. Medians in milliseconds.
#
#   bench/processus/mesurer.sh [BUILD_FOLDER] [ROUNDS]
#
# BUILD_FOLDER is a Release build with -DQEL_BENCH=ON (default build/); ROUNDS per command
# (default 300). The season is the bundled station's 1 March to 31 October (5,880 hours) with
# the seven columns of VimboTavelureQelVorp.
set -euo pipefail
racine=$(cd "$(dirname "$0")/../.." && pwd)
build=$(cd "${1:-$racine/build}" && pwd)
tours=${2:-300}
for f in vimbo qel_chrono qel_bonjour qel_bonjour_lie qel_plancher_run qel_plancher_run_serre qel_plancher_convert; do
  [[ -x $build/$f ]] || { echo "mesurer.sh: $build/$f is missing (a build with -DQEL_BENCH=ON)" >&2; exit 2; }
done
travail=$(mktemp -d)
trap 'rm -rf "$travail"' EXIT

entree=$travail/saison.csv
awk -F, -v colonnes="dateHeure,températureMaxAir,températureMinAir,températureMoyAir,humiditéRelative,précipitations,débutPluieHeureMinute" '
  NR == 1 { n = split(colonnes, noms, ","); for (i = 1; i <= NF; i++) indice[$i] = i; print colonnes; next }
  substr($1, 1, 10) >= "2022-03-01" && substr($1, 1, 10) <= "2022-10-31" {
    ligne = $(indice[noms[1]]); for (k = 2; k <= n; k++) ligne = ligne "," $(indice[noms[k]]); print ligne }
' "$racine/data/NY_Ithaca_13_E-2022-hourly.csv" > "$entree"

run=("$build/vimbo" run clsTavelureQelVorp VimboTavelureQelVorp --input "$entree" --json)
for plancher in qel_plancher_run_serre qel_plancher_run; do
  cmp <("${run[@]}" 2>/dev/null) <("$build/$plancher" "$entree") ||
    { echo "mesurer.sh: $plancher does not print what vimbo run prints" >&2; exit 1; }
done

# convert: the bundled station file, and the same hours on New York's local clock for --tz (its
# standard time is the file's), which convert turns into the very same file
station=$racine/data/NY_Ithaca_13_E-2022-hourly.csv
locale=$travail/locale.csv
python3 - "$station" "$locale" <<'FIN'
import sys
from datetime import datetime, timedelta, timezone
from zoneinfo import ZoneInfo
zone, normale = ZoneInfo("America/New_York"), timezone(timedelta(hours=-5))
with open(sys.argv[1], encoding="utf-8") as f, open(sys.argv[2], "w", encoding="utf-8") as o:
    o.write(f.readline())
    for l in f:
        d, reste = l.split(",", 1)
        o.write(datetime.fromisoformat(d).replace(tzinfo=normale).astimezone(zone).strftime("%Y-%m-%dT%H:%M:%S") + "," + reste)
FIN
convertir=("$build/vimbo" convert "$station" --out "$travail/c1.csv" --force)
fuseau=("$build/vimbo" convert "$locale" --tz America/New_York --out "$travail/c2.csv" --force)
"${convertir[@]}" >/dev/null && "${fuseau[@]}" >/dev/null && "$build/qel_plancher_convert" "$station" "$travail/c3.csv"
cmp "$travail/c1.csv" "$travail/c3.csv" && cmp "$travail/c1.csv" "$travail/c2.csv" ||
  { echo "mesurer.sh: convert, convert --tz and the floor do not write the same file" >&2; exit 1; }

echo "# $(date -u +%Y-%m-%dT%H:%M:%SZ), $(nproc) cores of $(sed -n 's/^model name[[:space:]]*: //p' /proc/cpuinfo | head -1), load $(cut -d' ' -f1-3 /proc/loadavg)"
echo "# vimbo run on $(($(wc -l < "$entree") - 1)) hours against the least program printing the same JSON, linked as"
echo "# vimbo is (every class registered at its start, position-independent, the shared C library), then static"
echo "# and not position-independent with only the code it calls (the tight floor, last)"
"$build/qel_chrono" --rounds "$tours" -- "${run[@]}" ::: "$build/qel_plancher_run" "$entree" ::: "$build/qel_plancher_run_serre" "$entree"
echo "# vimbo convert on the station's 8,760 hours, and --tz America/New_York on the same hours on a local clock,"
echo "# against the least program writing the same file (static, last)"
"$build/qel_chrono" --rounds "$tours" -- "${fuseau[@]}" ::: "${convertir[@]}" ::: "$build/qel_plancher_convert" "$station" "$travail/c3.csv"
echo "# start-up: each command against a program that prints one line (linked as vimbo is, then as usual)"
for commande in "list" "describe clsTavelureQelVorp" "run clsTavelureQelVorp HeureDébutModèle"; do
  read -ra mots <<< "$commande"
  "$build/qel_chrono" --rounds "$tours" -- "$build/vimbo" "${mots[@]}" ::: "$build/qel_bonjour_lie" ::: "$build/qel_bonjour"
done
# The Python program computes in double precision where the model rounds to single: its
# digits differ, its values agree to about 1e-5.
reference=$racine/bench/processus/reference_run.py
"${run[@]}" 2>/dev/null > "$travail/vimbo.json"
python3 "$reference" "$entree" > "$travail/python.json"
python3 - "$travail/vimbo.json" "$travail/python.json" <<'FIN'
import json, sys
v, p = (json.load(open(f, encoding="utf-8"))["sorties"] for f in sys.argv[1:])
écart = max(abs(a - b) / max(1.0, abs(a)) for n in v for a, b in zip(v[n]["valeurs"], p[n]["valeurs"], strict=True))
print(f"# vimbo run against the straightforward Python program of bench/processus/reference_run.py (largest relative difference {écart:.1e})")
FIN
"$build/qel_chrono" --rounds 20 --warmup 2 -- python3 "$reference" "$entree" ::: "${run[@]}"
