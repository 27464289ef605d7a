#!/usr/bin/env bash
# Generates the large demo shop once (cached in bench/cache/large), then prints the table of
# figures: Tessaly beside the same statements on the sqlite3 library. Not part of the tests.
# `bash bench/run.sh backup` or `... import` measures that group alone.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build="$root/build"
cache="$root/bench/cache/large"

if ! dpkg-query -W -f='${Status}' libsqlite3-dev 2>/dev/null | grep -q "install ok installed"; then
    sudo=""; [ "$(id -u)" -ne 0 ] && sudo="sudo"
    $sudo apt-get update
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y --no-install-recommends libsqlite3-dev
fi
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build "$build" -j2 --target tessaly tessaly_bench
if [ ! -f "$cache/dat/devuzov.db" ]; then
    rm -rf "$cache"
    echo "Generating the large demo shop (a few minutes, once)..."
    "$build/tessaly" --home "$cache" --demo-data large --seed 1
fi
# Work on a copy so that timed writes never change the cached shop.
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/dat"
cp "$cache/dat/devuzov.db" "$work/dat/"
"$build/bench/tessaly_bench" "$work" "$@"
