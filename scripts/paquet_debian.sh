#!/usr/bin/env bash
# The Debian package qel-vimbo10_VERSION_ARCH.deb: a Release build configured for /usr (a package's
# files go there, with Debian's folders for /usr's libraries and Python modules) in build-deb/ (or
# the folder given), without the tests and benchmarks, then cpack. Prints the package's path.
# Further arguments go to CMake (-DCMAKE_CXX_COMPILER=…).
set -euo pipefail
racine=$(cd "$(dirname "$0")/.." && pwd)
dossier=${1:-$racine/build-deb}
shift || true
cmake -S "$racine" -B "$dossier" -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX=/usr \
      -DQEL_TESTS=OFF -DQEL_BENCH=OFF "$@" >/dev/null
cmake --build "$dossier" -j "$(nproc)" >/dev/null
dossier=$(cd "$dossier" && pwd)
rm -f "$dossier"/qel-vimbo10_*.deb
(cd "$dossier" && cpack -G DEB >cpack.log 2>&1) || { cat "$dossier/cpack.log" >&2; exit 1; }
paquets=("$dossier"/qel-vimbo10_*.deb)
[ -f "${paquets[0]}" ] || { echo "cpack made no qel-vimbo10_*.deb in $dossier" >&2; exit 1; }
echo "${paquets[0]}"
