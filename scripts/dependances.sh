#!/usr/bin/env bash
# Installs the Debian packages listed in scripts/paquets.txt that are missing.
# As root it uses apt-get; otherwise it says in one line what to install.
set -euo pipefail
ici=$(cd "$(dirname "$0")" && pwd)
mapfile -t paquets < <(grep -v -E '^\s*(#|$)' "$ici/paquets.txt")
manquants=()
for p in "${paquets[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || manquants+=("$p")
done
[ ${#manquants[@]} -eq 0 ] && exit 0
if [ "$(id -u)" -eq 0 ]; then
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends "${manquants[@]}" >/dev/null
else
  echo "Missing packages; install them with: sudo apt-get install ${manquants[*]}" >&2
  exit 1
fi
