#!/usr/bin/env bash
# Every figure of the "Whole commands" section of docs/performance.md in one run: the whole commands against
# their floors (mesurer.sh), long files (longues.sh), the season per station (saison_lot.sh), the stages of one station
# and of vimbo run in process (Google Benchmark), and the Python module against the same work
# in C++ (bench/python_appels.py).
#
#   bench/processus/tout.sh [BUILD_FOLDER]
#
# BUILD_FOLDER is a Release build with -DQEL_BENCH=ON (default build/); the Python figures need
# the module built in it and NumPy (the Python of $PYTHON, default /usr/bin/python3).
set -euo pipefail
racine=$(cd "$(dirname "$0")/../.." && pwd)
build=$(cd "${1:-$racine/build}" && pwd)
ici=$racine/bench/processus
echo "## whole commands against their floors"
"$ici/mesurer.sh" "$build" 300
echo
echo "## vimbo season on long files: one season per year"
"$ici/longues.sh" "$build"
echo
echo "## vimbo season per station"
"$ici/saison_lot.sh" "$build" 200 5 4
echo
echo "## one station's season in process, by stage (medians of 5)"
"$build/bench_saison_station" --benchmark_repetitions=5 --benchmark_report_aggregates_only=true 2>/dev/null |
  grep median
echo
echo "## vimbo run in process, by stage (medians of 5)"
"$build/bench_commande_run" --benchmark_repetitions=5 --benchmark_report_aggregates_only=true 2>/dev/null |
  grep median
echo
echo "## the Python module against the same work in C++"
PYTHONPATH=$build/python "${PYTHON:-/usr/bin/python3}" "$racine/bench/python_appels.py" "$build" 5
