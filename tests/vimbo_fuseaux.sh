#!/usr/bin/env bash
# vimbo reads time zones (--tz) from the zone's own file of the system's database with its own
# code: from the build tree, installed, and copied alone to another folder, the clock is read the
# same, an unknown zone is refused, and only the zone asked for is opened; vimbo loads no shared
# C++ runtime and exports no C++ symbol.
#   tests/vimbo_fuseaux.sh BUILD
set -euo pipefail
construction=$(cd "$1" && pwd)
# in the build folder: files under a folder other users can write to (/tmp) are refused
travail=$(mktemp -d "$construction/vimbo_fuseaux.XXXXXX")
trap 'rm -rf "$travail"' EXIT
echec() { echo "vimbo_fuseaux: $*" >&2; exit 1; }

cmake --install "$construction" --prefix "$travail/installe" >/dev/null
mkdir -p "$travail/ailleurs" "$travail/seul"
cp "$construction/vimbo" "$travail/seul/vimbo"
cd "$travail/ailleurs"
# The night of 6 November 2022 in New York: 01:00 twice (daylight time, then standard time);
# the models' clock is standard time all year, one hour behind in summer.
printf 'dateHeure,températureMoyAir\n2022-11-06T00:00:00,5.0\n2022-11-06T01:00:00,5.1\n2022-11-06T01:00:00,5.2\n2022-11-06T02:00:00,5.3\n' >automne.csv
attendu=$'2022-11-05T23:00:00\n2022-11-06T00:00:00\n2022-11-06T01:00:00\n2022-11-06T02:00:00'

for dossier in "$construction" "$travail/installe/bin" "$travail/seul"; do
  rm -f sortie.csv
  PATH="$dossier:$PATH" vimbo convert automne.csv --tz America/New_York --out sortie.csv >/dev/null 2>&1 ||
    echec "vimbo from $dossier: convert --tz failed"
  [ "$(tail -n +2 sortie.csv | cut -d, -f1)" = "$attendu" ] || echec "vimbo from $dossier: wrong clock: $(cat sortie.csv)"
  set +e
  erreur=$(PATH="$dossier:$PATH" vimbo convert automne.csv --tz Mars/Olympus --out sortie.csv 2>&1)
  code=$?
  set -e
  [ $code -eq 2 ] && [[ $erreur == *'no time zone "Mars/Olympus"'* ]] || echec "vimbo from $dossier: unknown zone: $code $erreur"
done

# Only the zone asked for is opened (no walk through the database).
if command -v strace >/dev/null; then
  rm -f sortie.csv
  ouverts=$(strace -f -e trace=open,openat,stat,newfstatat,statx,lstat,getdents64 \
    "$construction/vimbo" convert automne.csv --tz America/New_York --out sortie.csv 2>&1 >/dev/null | grep -c zoneinfo || true)
  [ "$ouverts" = 1 ] || echec "the database touched $ouverts times for one zone"
fi

# No C++ runtime loaded, and none of the program's symbols offered to another.
if objdump -p "$construction/vimbo" | grep -q 'NEEDED.*libstdc++'; then echec "vimbo loads the shared C++ runtime"; fi
exportes=$(nm -D --defined-only "$construction/vimbo" | awk '$3 ~ /^_Z/ { print $3 }')
[ -z "$exportes" ] || echec "vimbo exports C++ symbols: $(echo "$exportes" | head -5)"
echo "vimbo_fuseaux: zones read in the build tree, installed and alone, one zone file opened"
