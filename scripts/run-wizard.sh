#!/usr/bin/env bash
# Builds the wizard and starts it against a sandbox installation under build/sandbox: a Wine-style
# prefix whose C: drive holds the default installation folder and the user's VESK2.ini.
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

install_missing "${PACKAGES[@]}"
build "$ROOT/build"

SANDBOX="$ROOT/build/sandbox"
"$ROOT/scripts/make-sandbox.sh" "$SANDBOX"

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
    echo "No display found: set DISPLAY (or run under xvfb-run) to see the wizard." >&2
    exit 1
fi

cd "$SANDBOX"
echo "Installation folder: $SANDBOX/drive_c/Program Files (x86)/XKQ Tessmarin/Bravilon/VESK2"
echo "Update log: $SANDBOX/<start time>_updateLog.log"
WINEPREFIX="$SANDBOX" exec "$ROOT/build/src/PlateImporter"
