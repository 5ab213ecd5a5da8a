#!/usr/bin/env bash
# Builds the benchmarks under bench/ in release mode and runs them all, one after the other.
# Each prints its figures and the ratio that matters: the wizard's start-up against a bare Qt
# Quick window (with the peak memory of both), and one copy step against a plain file copy.
# The start-up one runs on a private Xvfb, since only a real X server maps a window; Mesa's
# software OpenGL serves Qt Quick's default backend there. Arguments go to it (--runs N).
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

install_missing "${PACKAGES[@]}" libbenchmark-dev xvfb libgl1-mesa-dri libglx-mesa0
build "$ROOT/build-bench" -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF -DPLATEIMPORTER_BENCHMARKS=ON

workdir="$(mktemp -d)"
xvfb=""
stop() {
    if [ -n "$xvfb" ]; then
        kill "$xvfb" 2>/dev/null || true
        wait "$xvfb" 2>/dev/null || true
    fi
    rm -rf "$workdir"
}
trap stop EXIT

# -displayfd lets Xvfb pick a free display and tells its number once it accepts clients.
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$workdir/display" 2>"$workdir/xvfb.log" &
xvfb=$!
for _ in $(seq 100); do
    [ -s "$workdir/display" ] && break
    if ! kill -0 "$xvfb" 2>/dev/null; then
        cat "$workdir/xvfb.log" >&2
        echo "Xvfb did not start" >&2
        exit 1
    fi
    sleep 0.1
done
[ -s "$workdir/display" ] || { echo "Xvfb did not report a display" >&2; exit 1; }
display="$(head -n1 "$workdir/display")"
export DISPLAY=":$display"

cd "$workdir"
for benchmark in "$ROOT"/build-bench/bench/bench_*; do
    [ -f "$benchmark" ] && [ -x "$benchmark" ] || continue
    echo "== $(basename "$benchmark")"
    case "$(basename "$benchmark")" in
    # It sets QT_QUICK_BACKEND itself, once per backend.
    bench_startup) env -u QT_QUICK_BACKEND QT_QPA_PLATFORM=xcb "$benchmark" "$@" ;;
    *) QT_QPA_PLATFORM=offscreen QT_QUICK_BACKEND=software "$benchmark" ;;
    esac
done
