#!/usr/bin/env bash
# Installs what is missing, builds Tarnwick (Release), installs it for you
# under ~/.local (scripts/install.sh) and starts the installed program.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
prefix="$HOME/.local"
"$root/scripts/install.sh" --prefix "$prefix"
exec "$prefix/bin/tarnwick" "$@"
