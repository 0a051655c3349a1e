#!/usr/bin/env bash
# The Debian package as a worker machine gets it: made by cpack from the build, unpacked with
# dpkg-deb into a temporary root, and the Python module imported from that root alone, its
# libraries and phenology database found beside each other.
# Arguments: BUILD PREFIX LIBDIR PYTHON_SITE INCLUDEDIR STATION.csv. Exit 77 (skipped) without
# cpack or dpkg-deb.
set -euo pipefail
construction=$1 prefixe=$2 libdir=$3 site=$4 includedir=$5 station=$6
for outil in cpack dpkg-deb; do
  command -v "$outil" >/dev/null || { echo "no $outil: skipped"; exit 77; }
done
# in the build folder: files under a folder other users can write to (/tmp) are refused
travail=$(mktemp -d "$(cd "$construction" && pwd)/paquet_debian.XXXXXX")
trap 'rm -rf "$travail"' EXIT

cpack -G DEB -B "$travail/paquet" --config "$construction/CPackConfig.cmake" >"$travail/cpack.log" 2>&1 ||
  { cat "$travail/cpack.log"; exit 1; }
paquets=("$travail"/paquet/qel-vimbo10_*.deb)
[ ${#paquets[@]} -eq 1 ] && [ -f "${paquets[0]}" ] || { echo "cpack made no qel-vimbo10_*.deb"; ls "$travail/paquet"; exit 1; }
deb=${paquets[0]}
dpkg-deb -f "$deb" Package Depends
[ "$(dpkg-deb -f "$deb" Package)" = qel-vimbo10 ]
dpkg-deb -f "$deb" Depends | grep -q 'python3-numpy'

racine="$travail/racine"
dpkg-deb -x "$deb" "$racine"
ici="$racine$prefixe"
for f in "$libdir/libqel_vimbo10.so.1" "$libdir/libqel_calculs.so.1" "$libdir/libqel_plateforme.so.1" \
         "$libdir/ModèlesPhéno.mdb" "$includedir/qel_vimbo10/qel_vimbo10.hpp" bin/vimbo \
         "$site/qel_vimbo10/__init__.py" "$site/qel_vimbo10/dask.py"; do
  [ -e "$ici/$f" ] || { echo "missing from the package: $prefixe/$f"; exit 1; }
done

# Nothing of the build tree: no PYTHONPATH, no loader path, run from the root.
cd /
env -u PYTHONPATH -u LD_LIBRARY_PATH -u LD_PRELOAD /usr/bin/python3 -I -c "
import sys
sys.path.insert(0, '$ici/$site')
import qel_vimbo10 as qv
assert qv.__file__.startswith('$racine'), qv.__file__
i = qv.vérifier_installation()
assert i['base_phéno'] == '$ici/$libdir/ModèlesPhéno.mdb', i
t = qv.saisons(['$station'], site=(42.44, -76.25, -5))
assert t['statut'][0] == 'succès', (t['statut'][0], t['erreur'][0])
print('imported from', qv.__file__, '-', i['classes'], 'classes,', len(t.titres), 'headlines')
"
