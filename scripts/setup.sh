#!/usr/bin/env bash
# Installs every Debian package the project needs. Idempotent: apt-get runs only when something is missing.
set -euo pipefail

# Each scripts/packages/*.list names packages, blank- or line-separated; "#" starts a comment.
packages=()
for list in "$(dirname "$0")"/packages/*.list; do
  while read -r line; do
    line=${line%%#*}
    for p in $line; do packages+=("$p"); done
  done < "$list"
done

missing=()
for p in "${packages[@]}"; do
  status=$(dpkg-query -W -f='${db:Status-Abbrev}' "$p" 2>/dev/null || true)
  [[ "$status" == ii* ]] || missing+=("$p")
done

if ((${#missing[@]})); then
  echo "setup: installing ${missing[*]}"
  SUDO=""
  [[ $(id -u) -eq 0 ]] || SUDO="sudo"
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get -o DPkg::Lock::Timeout=600 update -qq
  $SUDO apt-get -o DPkg::Lock::Timeout=600 install -y -qq --no-install-recommends "${missing[@]}"
else
  echo "setup: all packages present"
fi
