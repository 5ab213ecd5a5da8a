#!/usr/bin/env bash
# Renders every page of the wizard to PNG, headless, and checks each page's layout on the way:
# scripts/screenshot-pages.sh [folder]   (default: build/wizard-pages; BUILD_DIR picks the build)
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

install_missing "${PACKAGES[@]}"
BUILD="${BUILD_DIR:-$ROOT/build}"
build "$BUILD"

OUT="$(mkdir -p "${1:-$BUILD/wizard-pages}" && cd "${1:-$BUILD/wizard-pages}" && pwd)"
(cd "$BUILD/tests" && WIZARD_SCREENSHOT_DIR="$OUT" QT_QPA_PLATFORM=offscreen QT_QUICK_BACKEND=software ./tst_wizardlook)
echo "Pictures of the wizard's pages: $OUT"
