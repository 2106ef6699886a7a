#!/usr/bin/env bash
# Installs what is needed, builds pallix and pallix-cli, makes a new demo
# repository and opens it in pallix. Without a display the window is rendered
# to a PNG instead, whose path is printed with the demo's status.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/setup.sh"
"$root/scripts/build.sh" --target pallix-cli pallix >/dev/null
build="${PALLIX_BUILD_DIR:-$root/build}"
cli="$build/Pallix/CLI/pallix-cli"
app="$build/Pallix/App/pallix"

scratch=$(mktemp -d "${TMPDIR:-/tmp}/pallix-run.XXXXXX")
demo=$("$cli" demo "$scratch/demo")
echo "Demo repository: $demo"
# The demo keeps its window state and repository list in the scratch folder:
# the user's own stay as they are.
export XDG_CONFIG_HOME="$scratch/config" XDG_DATA_HOME="$scratch/data"

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  png="$scratch/pallix.png"
  "$app" --screenshot "$png" "$demo" 2>/dev/null >/dev/null
  echo "No display: the window was rendered to $png"
  echo
  echo "\$ pallix-cli status"
  "$cli" -C "$demo" status
  exit 0
fi
exec "$app" "$demo"
