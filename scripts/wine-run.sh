#!/usr/bin/env bash
# Runs a Windows program under Wine in a prefix of its own (TORRIX_WINEPREFIX,
# else build-windows/wine), never the user's ~/.wine; quiet unless it fails.
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
export WINEPREFIX="${TORRIX_WINEPREFIX:-$root/build-windows/wine}"
export WINEDEBUG="${WINEDEBUG:--all}"
export WINEDLLOVERRIDES="${WINEDLLOVERRIDES:-mscoree,mshtml=}"
mkdir -p "$WINEPREFIX"
exec /usr/lib/wine/wine64 "$@"
