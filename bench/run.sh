#!/bin/sh
# Builds the program with its benchmarks and runs them: the side-by-side run, then the soak.
# Arguments go to tarvelin_bench (e.g. "run --seconds 5" for a quick check); BUILD names the
# build directory (default: build-bench, so that the build/ of the tests stays as it is).
set -eu
cd "$(dirname "$0")/.."
build="${BUILD:-build-bench}"
./deps.sh tty-clock strace
cmake -S . -B "$build" -DTARVELIN_BENCH=ON
cmake --build "$build" -j"$(nproc)" --target tarvelin_bench
"$build/bench/tarvelin_bench" "$@"
