#!/usr/bin/env bash
# Installs the Debian packages that the build and the tests need, when they are missing.
# With the argument "fuzz" also the compiler and runtime of the fuzzers.
set -euo pipefail
pkgs=(cmake ninja-build g++ make pkg-config libncurses-dev libpng-dev libgtest-dev libgmock-dev libbenchmark-dev clang-format tmux console-setup-linux cups cups-client)
if [ "${1:-}" = fuzz ]; then pkgs+=(clang libclang-rt-14-dev); fi
missing=()
for p in "${pkgs[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0
echo "Installing: ${missing[*]}"
sudo=""
[ "$(id -u)" -ne 0 ] && sudo="sudo"
$sudo apt-get update -qq
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq "${missing[@]}"
