#!/usr/bin/env bash
# vimbo loads its time-zone module and reads the phenology database only from its installation
# (or the folder --data-dir / QEL_VIMBO10_DATA names), and only files no other user can have put
# or changed: a module planted beside a copy of vimbo never runs, planted, damaged or odd files
# are refused with their path and the reason (exit 2 for the module, the class's status 75 for
# the database), and without /proc nothing is looked for in the current folder.
#   tests/vimbo_modules.sh BUILD CXX STATION.csv
set -euo pipefail
construction=$(cd "$1" && pwd)
compilateur=$2
station=$(realpath "$3")
# in the build folder, whose path holds no folder other users can write to
travail=$(mktemp -d "$construction/vimbo_modules.XXXXXX")
trap 'chmod -R u+rwX "$travail" 2>/dev/null; rm -rf "$travail"' EXIT
echec() { echo "vimbo_modules: $*" >&2; exit 1; }
racine=$([ "$(id -u)" = 0 ] && echo oui || echo non)
# a vimbo that loads a time-zone module names it (one that reads the zones itself has none)
module=$(grep -q vimbo_fuseaux.so "$construction/vimbo" && [ -f "$construction/vimbo_fuseaux.so" ] && echo oui || echo non)

cd "$travail"
printf 'dateHeure,températureMoyAir\n2022-11-06T00:00:00,5.0\n2022-11-06T01:00:00,5.1\n' >automne.csv
# what a run of the BBCH class needs; its status line is what the test reads
bbch=(run clsPhénoMcIntoshBBCH VimboPhénoMcIntoshBBCH --input "$station" --arg stadeBBCH=intBBCH_00
      --arg délaiTransplant=0 --arg latitude=42.44 --arg longitude=-76.25 --arg fuseauHoraire=-5)

# A module that, if it were ever loaded, would leave a mark.
cat >plante.cpp <<EOF
#include <cstdio>
__attribute__((constructor)) static void marquer() { std::fclose(std::fopen("$travail/marque", "w")); }
EOF
"$compilateur" -shared -fPIC -o plante.so plante.cpp

# lancer EXPECTED_CODE EXPECTED_TEXT COMMAND…: exit and stderr as expected, in bounded time, and
# the planted module never loaded
lancer() {
  local attendu=$1 texte=$2
  shift 2
  set +e
  erreur=$(timeout 20 "$@" 2>&1 >/dev/null)
  code=$?
  set -e
  [ $code -eq "$attendu" ] && [[ $erreur == *"$texte"* ]] || echec "$*: exit $code (not $attendu): $erreur"
  [ ! -e marque ] || echec "$*: the planted module was loaded"
}

# A copy of vimbo in a folder everyone can write to, with a module and a database planted by
# someone else beside it and where an installation would have its libraries.
partage="$travail/partage"
mkdir -p "$partage/bin" "$partage/lib/qel_vimbo10"
cp "$construction/vimbo" "$partage/bin/"
for d in "$partage/bin" "$partage/lib/qel_vimbo10"; do cp plante.so "$d/vimbo_fuseaux.so"; done
for d in "$partage/bin" "$partage/lib"; do cp "$construction/ModèlesPhéno.mdb" "$d/"; done
[ $racine = oui ] && chown -R nobody "$partage/bin/vimbo_fuseaux.so" "$partage/lib"
chmod 0777 "$partage"
if [ $module = oui ]; then
  lancer 2 "vimbo's time-zone module $partage/lib/qel_vimbo10/vimbo_fuseaux.so cannot be loaded: the folder $partage is writable by its group or by other users (mode 0777)" \
    "$partage/bin/vimbo" convert automne.csv --tz America/New_York --out sortie.csv --force
fi
lancer 1 "statut 75: Path/File access error: phenology database $partage/lib/ModèlesPhéno.mdb is refused: the folder $partage is writable" \
  "$partage/bin/vimbo" "${bbch[@]}"

# --data-dir: a folder of good copies works, each odd file is refused.
mkdir donnees
cp "$construction/ModèlesPhéno.mdb" donnees/
[ $module = oui ] && cp "$construction/vimbo_fuseaux.so" donnees/
lancer 0 "statut 0" "$construction/vimbo" "${bbch[@]}" --data-dir donnees
if [ $module = oui ]; then
  "$construction/vimbo" convert automne.csv --tz America/New_York --out sortie.csv --force --data-dir donnees >/dev/null 2>&1 ||
    echec "--data-dir with a good module: convert --tz failed"
  [ "$(sed -n 2p sortie.csv | cut -d, -f1)" = 2022-11-05T23:00:00 ] || echec "--data-dir: wrong clock: $(cat sortie.csv)"
  QEL_VIMBO10_DATA=$travail/donnees "$construction/vimbo" convert automne.csv --tz America/New_York --out sortie.csv --force >/dev/null 2>&1 ||
    echec "QEL_VIMBO10_DATA with a good module: convert --tz failed"
  lancer 2 "QEL_VIMBO10_DATA names the folder \"donnees\", which is not an absolute path" \
    env QEL_VIMBO10_DATA=donnees "$construction/vimbo" convert automne.csv --tz America/New_York --out sortie.csv --force
fi
lancer 2 "--data-dir: Directory does not exist: nulle-part" "$construction/vimbo" "${bbch[@]}" --data-dir nulle-part

# planter NAME FILE HOW: FILE (the module or the database) in a fresh folder, made as HOW says
planter() {
  local nom=$2 comment=$3
  rm -rf plantes && mkdir plantes
  case $comment in
    ouvert) cp "$1" "plantes/$nom" && chmod 666 "plantes/$nom" ;;
    autrui) cp "$1" "plantes/$nom" && chown nobody "plantes/$nom" ;;
    fifo) mkfifo "plantes/$nom" ;;
    tronque) head -c $(($(stat -c %s "$1") / 2)) "$1" >"plantes/$nom" ;;
    lien) cp "$1" plantes/vrai && ln -s vrai "plantes/$nom" ;;
  esac
}
declare -A raisons=(
  [ouvert]="it is writable by its group or by other users (mode 0666)"
  [autrui]="it belongs to uid $(id -u nobody 2>/dev/null || echo 65534), neither root nor the running user"
  [fifo]="it is a FIFO, not a regular file"
  [tronque]="it is truncated"
  [lien]="it is a symbolic link")
for comment in ouvert autrui fifo tronque lien; do
  [ $comment = autrui ] && [ $racine = non ] && continue
  if [ $module = oui ]; then
    planter "$construction/vimbo_fuseaux.so" vimbo_fuseaux.so $comment
    lancer 2 "vimbo's time-zone module $travail/plantes/vimbo_fuseaux.so cannot be loaded: ${raisons[$comment]}" \
      "$construction/vimbo" convert automne.csv --tz America/New_York --out sortie.csv --force --data-dir plantes
  fi
  # a truncated database is read, not mapped: the engine's own "cannot be read"
  [ $comment = tronque ] && raison="cannot be read" || raison="is refused: ${raisons[$comment]}"
  planter "$construction/ModèlesPhéno.mdb" ModèlesPhéno.mdb $comment
  lancer 1 "statut 75: Path/File access error: phenology database $travail/plantes/ModèlesPhéno.mdb $raison" \
    "$construction/vimbo" "${bbch[@]}" --data-dir plantes
done

# Without /proc, vimbo started by name from a folder that holds a module and a database: it
# says it cannot find its installation and reads neither. (Not with the sanitizers, whose
# runtime reads /proc for the bounds of the stack and reports faults of its own without it.)
if ldd "$construction/vimbo" | grep -q libasan; then
  echo "vimbo_modules: a vimbo with the sanitizers: the case without /proc skipped"
elif [ $racine = oui ] && unshare -m --propagation private true 2>/dev/null; then
  mkdir ici && cp "$construction/ModèlesPhéno.mdb" ici/ && cp plante.so ici/vimbo_fuseaux.so
  cp automne.csv ici/
  cd ici
  lancer 1 "statut 75: the folder of the program's installation is unknown: /proc/self/exe cannot be read" \
    unshare -m --propagation private sh -c 'mount -t tmpfs none /proc && exec env PATH="$0:$PATH" vimbo "$@"' \
    "$construction" "${bbch[@]}"
  if [ $module = oui ]; then
    lancer 2 "vimbo's time-zone module cannot be found: the folder of the program's installation is unknown" \
      unshare -m --propagation private sh -c 'mount -t tmpfs none /proc && exec env PATH="$0:$PATH" vimbo "$@"' \
      "$construction" convert automne.csv --tz America/New_York --out sortie.csv --force
  fi
  cd ..
else
  echo "vimbo_modules: not root or no mount namespace: the case without /proc skipped"
fi
echo "vimbo_modules: planted, odd and damaged modules and databases refused; --data-dir and QEL_VIMBO10_DATA work"
