#!/usr/bin/env bash
# Every check CI runs: the build with warnings as errors and the whole test suite, then the
# same suite built with AddressSanitizer and UndefinedBehaviorSanitizer (any report fails).
set -euo pipefail
racine=$(cd "$(dirname "$0")/.." && pwd)
"$racine/scripts/dependances.sh"
jobs=$(nproc)

echo "== build and tests (warnings as errors)"
"$racine/scripts/construire.sh" "$racine/build" -DQEL_WERROR=ON
ctest --test-dir "$racine/build" --output-on-failure -j "$jobs"

echo "== tests under AddressSanitizer and UndefinedBehaviorSanitizer"
cmake -S "$racine" -B "$racine/build-asan" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQEL_WERROR=ON \
      -DQEL_SANITIZE=ON -DQEL_BENCH=OFF >/dev/null
cmake --build "$racine/build-asan" -j "$jobs"
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    ctest --test-dir "$racine/build-asan" --output-on-failure -j "$jobs"
"$racine/scripts/fuzz.sh"
echo "== all checks passed"
