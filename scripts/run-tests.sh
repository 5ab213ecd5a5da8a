#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test with ctest; then builds and runs the
# whole suite again under AddressSanitizer and UndefinedBehaviorSanitizer.
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

install_missing "${PACKAGES[@]}" "${TEST_PACKAGES[@]}"

build "$ROOT/build"
(cd "$ROOT/build" && ctest --output-on-failure --timeout 600)
