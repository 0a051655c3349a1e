#!/usr/bin/env bash
# CPU time of `vimbo season` per station: one station in its own process (start-up included),
# then a batch of copies of the bundled station in one process, with and without the HTML
# report, and the batch's wall time with --jobs 1 against --jobs N. Medians of ROUNDS runs.
#
#   bench/processus/saison_lot.sh [BUILD_FOLDER] [STATIONS] [ROUNDS] [JOBS]
#
# Defaults: build/, 200 stations, 5 rounds, 4 jobs. Each run writes a fresh report folder
# (the time of replacing an existing one is measured separately, last).
set -euo pipefail
racine=$(cd "$(dirname "$0")/../.." && pwd)
build=$(cd "${1:-$racine/build}" && pwd)
stations=${2:-200}
tours=${3:-5}
jobs=${4:-4}
[[ -x $build/vimbo ]] || { echo "saison_lot.sh: $build/vimbo is missing" >&2; exit 2; }
travail=$(mktemp -d)
trap 'rm -rf "$travail"' EXIT
station=$racine/data/NY_Ithaca_13_E-2022-hourly.csv
mkdir "$travail/lot"
for ((i = 1; i <= stations; i++)); do cp "$station" "$travail/lot/S$(printf %04d "$i").csv"; done

echo "# $(date -u +%Y-%m-%dT%H:%M:%SZ), $(nproc) cores of $(sed -n 's/^model name[[:space:]]*: //p' /proc/cpuinfo | head -1), load $(cut -d' ' -f1-3 /proc/loadavg)"
python3 - "$build/vimbo" "$station" "$travail" "$stations" "$tours" "$jobs" <<'FIN'
import os, resource, shutil, statistics, subprocess, sys, time
vimbo, données, travail, stations, tours, jobs = sys.argv[1], sys.argv[2], sys.argv[3], *map(int, sys.argv[4:])

def mesure(args, sortie):
    """CPU (user + system) and wall time of one run, in seconds, into a fresh folder."""
    shutil.rmtree(sortie, ignore_errors=True)
    avant = resource.getrusage(resource.RUSAGE_CHILDREN)
    t = time.perf_counter()
    subprocess.run([vimbo, *args, "--out", sortie], check=True,
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    mur = time.perf_counter() - t
    après = resource.getrusage(resource.RUSAGE_CHILDREN)
    return (après.ru_utime - avant.ru_utime + après.ru_stime - avant.ru_stime), mur

def médiane(args, n, sortie):
    r = [mesure(args, sortie) for _ in range(n)]
    return statistics.median(c for c, _ in r), statistics.median(m for _, m in r)

sortie = os.path.join(travail, "sortie")
lot = os.path.join(travail, "lot")
print("| run | CPU per station | target |")
print("| --- | --- | --- |")
for html, cible in (([], "20 ms"), (["--no-html"], "7 ms")):
    cpu, _ = médiane(["season", données, *html], 10 * tours, sortie)
    print(f"| one station, its own process{', no HTML' if html else ', with HTML'} | {cpu * 1e3:.1f} ms | {cible} |")
for html, cible in (([], "20 ms (25 core-s per 1,000)"), (["--no-html"], "7 ms")):
    cpu, _ = médiane(["season", lot, "--jobs", "1", *html], tours, sortie)
    print(f"| {stations} stations in one process{', no HTML' if html else ', with HTML'} | {cpu / stations * 1e3:.1f} ms"
          f" ({cpu * 1000 / stations:.0f} core-s per 1,000) | {cible} |")
_, un = médiane(["season", lot, "--jobs", "1"], tours, sortie)
_, n = médiane(["season", lot, "--jobs", str(jobs)], tours, sortie)
print(f"\n--jobs {jobs}: {n:.2f} s wall against {un:.2f} s with --jobs 1: {un / n:.2f}× (ideal {jobs}×)")
# replacing the folders of a previous run (the all-or-nothing swap, then the old one's removal)
subprocess.run([vimbo, "season", lot, "--jobs", "1", "--out", sortie], check=True,
               stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
avant = resource.getrusage(resource.RUSAGE_CHILDREN)
t = time.perf_counter()
subprocess.run([vimbo, "season", lot, "--jobs", "1", "--out", sortie], check=True,
               stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
mur = time.perf_counter() - t
après = resource.getrusage(resource.RUSAGE_CHILDREN)
cpu = après.ru_utime - avant.ru_utime + après.ru_stime - avant.ru_stime
print(f"rewriting the {stations} existing folders: {cpu / stations * 1e3:.1f} ms CPU, {mur / stations * 1e3:.1f} ms wall per station")
FIN
