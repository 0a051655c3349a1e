#!/usr/bin/env bash
# `vimbo season` on long station files: the bundled 2022 hours repeated year after year (29
# February a copy of the 28th) for 10 years and for 1, 3 and 10 hundred thousand rows (the
# last about 114 years). Each file runs one season per year: the script counts the folders, the
# computations written and those failed, and gives the CPU and wall time, the largest resident
# memory and the bytes written, per row, so that growth shows as a change of the per-row
# figures. Without the HTML report (a page per year would be most of the time and the bytes).
#
#   bench/processus/longues.sh [BUILD_FOLDER]
set -euo pipefail
racine=$(cd "$(dirname "$0")/../.." && pwd)
build=$(cd "${1:-$racine/build}" && pwd)
[[ -x $build/vimbo ]] || { echo "longues.sh: $build/vimbo is missing" >&2; exit 2; }
travail=$(mktemp -d)
trap 'rm -rf "$travail"' EXIT
echo "# $(date -u +%Y-%m-%dT%H:%M:%SZ), $(nproc) cores of $(sed -n 's/^model name[[:space:]]*: //p' /proc/cpuinfo | head -1), load $(cut -d' ' -f1-3 /proc/loadavg)"
python3 - "$build/vimbo" "$racine/data/NY_Ithaca_13_E-2022-hourly.csv" "$travail" <<'FIN'
import os, resource, subprocess, sys, time
vimbo, données, travail = sys.argv[1:]

with open(données, encoding="utf-8") as f:
    entête = f.readline()
    heures = [l[4:] for l in f if l.strip()]  # "-MM-DDT…" onwards
février = [h.replace("-02-28", "-02-29", 1) for h in heures if h.startswith("-02-28")]

def écrire(chemin, premier, lignes):
    """A file of `lignes` rows from 1 January of `premier` on."""
    n, a = 0, premier
    with open(chemin, "w", encoding="utf-8") as o:
        o.write(entête)
        while n < lignes:
            bissextile = a % 4 == 0 and (a % 100 != 0 or a % 400 == 0)
            for h in heures:
                if bissextile and h.startswith("-03-01T00"):
                    for x in février:
                        if n < lignes:
                            o.write(f"{a}{x}")
                            n += 1
                if n < lignes:
                    o.write(f"{a}{h}")
                    n += 1
            a += 1
    return n

def taille(dossier):
    return sum(os.path.getsize(os.path.join(r, f)) for r, _, fs in os.walk(dossier) for f in fs)

print("| file | rows | season folders | computations written / failed | CPU | wall | CPU per row | "
      "largest memory | per row | output | per row |")
print("| --- | --- | --- | --- | --- | --- | --- | --- | --- | --- | --- |")
for nom, premier, lignes in (("10 years", 2013, 87648), ("100,000 rows", 1990, 100000),
                             ("300,000 rows", 1970, 300000), ("1,000,000 rows", 1910, 1000000)):
    fichier = os.path.join(travail, "station.csv")
    lignes = écrire(fichier, premier, lignes)
    sortie = os.path.join(travail, "r")
    avant = resource.getrusage(resource.RUSAGE_CHILDREN)
    t = time.perf_counter()
    p = subprocess.run([vimbo, "season", fichier, "--site", "42.44,-76.25,-5", "--no-html", "--out", sortie],
                       stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
    mur = time.perf_counter() - t
    après = resource.getrusage(resource.RUSAGE_CHILDREN)
    if p.returncode != 0:
        sys.exit(f"longues.sh: vimbo season on {nom} failed ({p.returncode}): {p.stderr[:300]}")
    cpu = (après.ru_utime - avant.ru_utime) + (après.ru_stime - avant.ru_stime)
    mémoire = après.ru_maxrss * 1024  # the largest of the children so far: the files grow
    dossiers = sorted(d for d in os.listdir(sortie) if d.startswith("vimbo-season-"))
    écrits = ratés = 0
    for d in dossiers:
        for f in os.listdir(os.path.join(sortie, d)):
            if f.startswith("cls"):
                écrits += 1
                ratés += f.endswith(".failed.csv")
    octets = taille(sortie)
    print(f"| {nom} | {lignes:,} | {len(dossiers)} ({dossiers[0][-4:]}–{dossiers[-1][-4:]}) | "
          f"{écrits:,} / {ratés} | {cpu:.2f} s | {mur:.2f} s | {cpu / lignes * 1e6:.2f} µs | "
          f"{mémoire / 2**20:.0f} MB | {mémoire / lignes:.0f} B | {octets / 2**20:.0f} MB | {octets / lignes:.0f} B |")
    subprocess.run(["rm", "-rf", sortie, fichier], check=True)
FIN
