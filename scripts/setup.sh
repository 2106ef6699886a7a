#!/usr/bin/env bash
# Installs every Debian package that building, testing and benchmarking Pallix needs.
# Quiet when everything is already present; refreshes the package lists only when
# they are missing or older than a day.
set -euo pipefail

packages=(
  build-essential cmake ninja-build ccache pkg-config
  qt6-base-dev qt6-base-dev-tools qcoro-qt6-dev
  libplist-dev libplist++-dev
  xvfb xauth xdotool fonts-dejavu-core
  libgtest-dev libgmock-dev googletest libbenchmark-dev
  git git-lfs openssh-client
  python3
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=""
if [ "$(id -u)" -ne 0 ]; then sudo="sudo"; fi

lists=/var/lib/apt/lists
if [ -z "$(find "$lists" -maxdepth 1 -name '*Packages*' -mmin -1440 2>/dev/null | head -n 1)" ]; then
  $sudo apt-get update -qq
fi
echo "Installing: ${missing[*]}"
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
