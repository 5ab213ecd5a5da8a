#!/usr/bin/env bash
# Builds the benchmarks under bench/ in release mode and runs them all, one after the other.
# Each prints its figures and the ratio that matters: the wizard's start-up against a bare Qt
# Quick window (with the peak memory of both), and one copy step against a plain file copy.
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

install_missing "${PACKAGES[@]}" libbenchmark-dev
build "$ROOT/build-bench" -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF -DPLATEIMPORTER_BENCHMARKS=ON

export QT_QPA_PLATFORM=offscreen QT_QUICK_BACKEND=software
workdir="$(mktemp -d)"
trap 'rm -rf "$workdir"' EXIT
cd "$workdir"
for benchmark in "$ROOT"/build-bench/bench/bench_*; do
    [ -f "$benchmark" ] && [ -x "$benchmark" ] || continue
    echo "== $(basename "$benchmark")"
    "$benchmark"
done
