#!/usr/bin/env bash
# Installs what is needed, builds pallix-cli and runs it on a new demo repository.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/setup.sh"
"$root/scripts/build.sh" --target pallix-cli >/dev/null
cli="${PALLIX_BUILD_DIR:-$root/build}/Pallix/CLI/pallix-cli"

demo=$("$cli" demo)
echo "Demo repository: $demo"
echo "Git: $("$cli" version)"
for command in status branches "log --max 5"; do
  echo
  echo "\$ pallix-cli $command"
  # shellcheck disable=SC2086  # the command's words are meant to split
  "$cli" -C "$demo" $command
done
