#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test with ctest; then builds and runs the
# whole suite again under AddressSanitizer and UndefinedBehaviorSanitizer.
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

install_missing "${PACKAGES[@]}" "${TEST_PACKAGES[@]}"

build "$ROOT/build"
(cd "$ROOT/build" && ctest --output-on-failure --timeout 600)

# The same suite under the sanitizers. Qt's own libraries are not instrumented; the one leak of
# theirs that shows up is listed in the suppressions.
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=0
export LSAN_OPTIONS=suppressions=$ROOT/tests/sanitizers/lsan.supp
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
build "$ROOT/build-sanitize" -DPLATEIMPORTER_SANITIZE=ON -DPLATEIMPORTER_BENCHMARKS=OFF -DPLATEIMPORTER_FUZZ=OFF
(cd "$ROOT/build-sanitize" && ctest --output-on-failure --timeout 900)
