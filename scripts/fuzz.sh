#!/usr/bin/env bash
# Builds the libFuzzer targets with clang (build-fuzz/, or QEL_FUZZ_BUILD) and runs each one for
# a bounded time (QEL_FUZZ_SECONDES, default 60 s) on top of its committed corpus and
# regression cases, the targets side by side (at most one per core). The runs work on a copy in
# a temporary folder, so the repository is left as it is; any fault found fails, and its input
# is kept in the build folder's artefacts/.
set -euo pipefail
racine=$(cd "$(dirname "$0")/.." && pwd)
"$racine/scripts/dependances.sh"
secondes=${QEL_FUZZ_SECONDES:-60}
dossier=${QEL_FUZZ_BUILD:-$racine/build-fuzz}
jobs=$(nproc)

echo "== fuzz targets (clang, libFuzzer, AddressSanitizer and UndefinedBehaviorSanitizer)"
cmake -S "$racine" -B "$dossier" -G Ninja -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo \
      -DQEL_FUZZ=ON -DQEL_TESTS=OFF -DQEL_BENCH=OFF -DQEL_WERROR=ON >/dev/null
cmake --build "$dossier" -j "$jobs"

travail=$(mktemp -d)
trap 'rm -rf "$travail"' EXIT
# Each target's words: its own dictionary, or the one of the season's inputs.
cibles=(membres csv prevision conversion uscrn dossier service)
# the Python module's conversions, where the build found an interpreter to embed
[ -x "$dossier/fuzz/fuzz_python" ] && cibles+=(python)
dictionnaire() {
    if [ -f "$racine/fuzz/$1.dict" ]; then echo "$racine/fuzz/$1.dict"
    elif [ "$1" != membres ] && [ "$1" != python ]; then echo "$racine/fuzz/entrees.dict"; fi
}

# One target for the whole time, in its own folder; its status in $ici/statut.
lancer() {
    local cible=$1 ici="$travail/$1"
    mkdir -p "$ici/corpus" "$ici/tmp"
    cp -r "$racine/fuzz/corpus/$cible/." "$ici/corpus/"
    [ -d "$racine/fuzz/regressions/$cible" ] && cp -r "$racine/fuzz/regressions/$cible/." "$ici/corpus/"
    local options=(-max_total_time="$secondes" -timeout=30 -rss_limit_mb=4096 -max_len=8192 -print_final_stats=1
                   -artifact_prefix="$ici/")
    local dict
    dict=$(dictionnaire "$cible")
    [ -n "$dict" ] && options+=(-dict="$dict")
    local statut=0
    TMPDIR="$ici/tmp" ASAN_OPTIONS=abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
        "$dossier/fuzz/fuzz_$cible" "${options[@]}" "$ici/corpus" >"$ici/journal" 2>&1 || statut=$?
    echo "$statut" >"$ici/statut"
}

# The targets side by side, one process each and never more than the machine's cores, so that
# the whole run takes about one target's time where there are cores enough.
echo "-- ${#cibles[@]} targets for ${secondes} s each, at most $jobs at once"
for cible in "${cibles[@]}"; do
    while [ "$(jobs -rp | wc -l)" -ge "$jobs" ]; do wait -n || true; done
    lancer "$cible" &
done
wait

fautes=0
for cible in "${cibles[@]}"; do
    ici="$travail/$cible"
    if [ "$(cat "$ici/statut" 2>/dev/null || echo 1)" = 0 ]; then
        grep -E '^stat::number_of_executed_units' "$ici/journal" | sed "s/^stat::/   fuzz_$cible: /"
    else
        fautes=1
        mkdir -p "$dossier/artefacts"
        cp "$ici"/crash-* "$ici"/leak-* "$ici"/timeout-* "$ici"/oom-* "$dossier/artefacts/" 2>/dev/null || true
        echo "-- fuzz_$cible"
        grep -v -E '^#[0-9]+\s+(NEW|REDUCE|pulse)' "$ici/journal" | tail -n 60
        echo "fuzz_$cible found a fault; its input is in $dossier/artefacts/" >&2
    fi
done
exit "$fautes"
