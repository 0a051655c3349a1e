#!/usr/bin/env bash
# The Debian package as a worker machine gets it: made by scripts/paquet_debian.sh (a build for
# /usr in BUILD/paquet_usr, then cpack), unpacked with dpkg-deb into a temporary root, its files
# where /usr's loader and interpreter look, its dependencies those of its ELF files, and the
# Python module imported from that root alone, its libraries and phenology database found beside
# each other.
# Arguments: BUILD COMPILER STATION.csv. Exit 77 (skipped) without cpack, dpkg-deb or
# dpkg-shlibdeps.
set -euo pipefail
construction=$(cd "$1" && pwd) compilateur=$2 station=$3
racine_source=$(cd "$(dirname "$0")/.." && pwd)
for outil in cpack dpkg-deb dpkg-shlibdeps; do
  command -v "$outil" >/dev/null || { echo "no $outil: skipped"; exit 77; }
done
# in the build folder: files under a folder other users can write to (/tmp) are refused
travail=$(mktemp -d "$construction/paquet_debian.XXXXXX")
trap 'rm -rf "$travail"' EXIT

deb=$("$racine_source/scripts/paquet_debian.sh" "$construction/paquet_usr" -DCMAKE_CXX_COMPILER="$compilateur")
dpkg-deb -f "$deb" Package Depends
[ "$(dpkg-deb -f "$deb" Package)" = qel-vimbo10 ]
depends=$(dpkg-deb -f "$deb" Depends)
# read by dpkg-shlibdeps from the programs and libraries (SQLite for the engine), the interpreter
# and NumPy said by the build
for d in 'libc6 ' 'libstdc++6 ' 'libsqlite3-0 ' 'python3-numpy' 'python3 (>= '; do
  [[ "$depends" == *"$d"* ]] || { echo "Depends lacks $d"; exit 1; }
done
[[ "$depends" != *qel* ]] || { echo "Depends names the package's own libraries"; exit 1; }

libdir=$(sed -n 's/^CMAKE_INSTALL_LIBDIR:[A-Z]*=//p' "$construction/paquet_usr/CMakeCache.txt")
site=$(/usr/bin/python3 -c "import sysconfig; print(sysconfig.get_path('platlib', 'deb_system', vars={'base': '/usr', 'platbase': '/usr'}))")
racine="$travail/racine"
dpkg-deb -x "$deb" "$racine"
if find "$racine" -mindepth 1 -maxdepth 1 ! -name usr | grep -q .; then
  echo "the package holds files outside /usr:"; ls "$racine"; exit 1
fi
ici="$racine/usr"
for f in "$libdir/libqel_vimbo10.so.1" "$libdir/libqel_calculs.so.1" "$libdir/libqel_plateforme.so.1" \
         "$libdir/libqel_saison.so.1" "$libdir/ModèlesPhéno.mdb" "$libdir/cmake/QEL_Vimbo10/QEL_Vimbo10Config.cmake" \
         include/qel_vimbo10/qel_vimbo10.hpp include/qel_vimbo10/saison/calcul.hpp bin/vimbo \
         "${site#/usr/}/qel_vimbo10/__init__.py" "${site#/usr/}/qel_vimbo10/dask.py" \
         "${site#/usr/}/qel_vimbo10/grille.py"; do
  [ -e "$ici/$f" ] || { echo "missing from the package: /usr/$f"; exit 1; }
done
# the module's folder is one the system's interpreter searches
/usr/bin/python3 -c "import sys; assert '$site' in sys.path, sys.path"

# Nothing of the build tree: no PYTHONPATH, no loader path, run from the root.
cd /
env -u PYTHONPATH -u LD_LIBRARY_PATH -u LD_PRELOAD /usr/bin/python3 -I -c "
import sys
sys.path.insert(0, '$racine$site')
import qel_vimbo10 as qv
assert qv.__file__.startswith('$racine'), qv.__file__
i = qv.vérifier_installation()
assert i['base_phéno'] == '$ici/$libdir/ModèlesPhéno.mdb', i
t = qv.saisons(['$station'], site=(42.44, -76.25, -5))
assert t['statut'][0] == 'succès', (t['statut'][0], t['erreur'][0])
print('imported from', qv.__file__, '-', i['classes'], 'classes,', len(t.titres), 'headlines')
"
# vimbo grid runs the module installed beside it (the package's own, put first on its PYTHONPATH)
aide=$(env -u PYTHONPATH -u LD_LIBRARY_PATH -u LD_PRELOAD "$ici/bin/vimbo" grid --help)
[[ "$aide" == *"--scheduler ADDRESS"* ]] || { echo "vimbo grid --help from the package: $aide"; exit 1; }
