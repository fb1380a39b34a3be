#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need, when they are
# missing.  As root it runs apt-get; otherwise it prints the command to run.
set -euo pipefail

packages=(cmake g++ make pkg-config libncurses-dev libgtest-dev libgmock-dev libbenchmark-dev
          libboost-math-dev tmux clang libclang-rt-14-dev)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
((${#missing[@]} == 0)) && exit 0

if [[ $(id -u) -eq 0 ]]; then
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends "${missing[@]}"
else
  echo "Missing packages: ${missing[*]}" >&2
  echo "Install them with: sudo apt-get install ${missing[*]}" >&2
  exit 1
fi
