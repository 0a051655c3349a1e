#!/usr/bin/env bash
# vimbo holds its own C++ runtime and reads time zones (--tz) through its time-zone module,
# which loads the date library and the shared runtime: the module is found in the build folder
# for the build tree's vimbo and in the libraries' folder of an installed copy, started by name
# from another folder; without it, only --tz fails, and says why; and vimbo exports no C++
# symbol for the module's runtime to bind to instead of its own.
#   tests/vimbo_fuseaux.sh BUILD
set -euo pipefail
construction=$(cd "$1" && pwd)
# in the build folder: files under a folder other users can write to (/tmp) are refused
travail=$(mktemp -d "$construction/vimbo_fuseaux.XXXXXX")
trap 'rm -rf "$travail"' EXIT
echec() { echo "vimbo_fuseaux: $*" >&2; exit 1; }

cmake --install "$construction" --prefix "$travail/installe" >/dev/null
mkdir -p "$travail/ailleurs" "$travail/seul"
cd "$travail/ailleurs"
# The night of 6 November 2022 in New York: 01:00 twice (daylight time, then standard time);
# the models' clock is standard time all year, one hour behind in summer.
printf 'dateHeure,températureMoyAir\n2022-11-06T00:00:00,5.0\n2022-11-06T01:00:00,5.1\n2022-11-06T01:00:00,5.2\n2022-11-06T02:00:00,5.3\n' >automne.csv
attendu=$'2022-11-05T23:00:00\n2022-11-06T00:00:00\n2022-11-06T01:00:00\n2022-11-06T02:00:00'

for dossier in "$construction" "$travail/installe/bin"; do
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

# vimbo alone, with no libraries' folder beside its own.
cp "$construction/vimbo" "$travail/seul/vimbo"
"$travail/seul/vimbo" list >/dev/null || echec "vimbo alone does not start"
set +e
erreur=$("$travail/seul/vimbo" convert automne.csv --tz America/New_York --out sortie.csv 2>&1)
code=$?
set -e
[ $code -eq 2 ] && [[ $erreur == *"vimbo's time-zone module"*"cannot be loaded"* ]] ||
  echec "vimbo alone with --tz: $code $erreur"

# No C++ runtime loaded at start, and none of the program's symbols offered to the module's.
if objdump -p "$construction/vimbo" | grep -q 'NEEDED.*libstdc++'; then echec "vimbo loads the shared C++ runtime"; fi
exportes=$(nm -D --defined-only "$construction/vimbo" | awk '$3 ~ /^_Z/ { print $3 }')
[ -z "$exportes" ] || echec "vimbo exports C++ symbols: $(echo "$exportes" | head -5)"
echo "vimbo_fuseaux: the module found in the build tree and installed; vimbo alone fails --tz only"
