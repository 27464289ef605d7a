#!/usr/bin/env bash
# Generates the large demo shop once (cached in bench/cache/large), then prints the table of
# figures: Tessaly beside the same statements on the sqlite3 library. Not part of the tests.
# `bash bench/run.sh backup`, `... import` or `... counters` measures that group alone;
# `bash bench/run.sh server` copies the shop onto a throwaway PostgreSQL server and measures the
# lookups and the sale beside raw libpq, and the counters on both engines.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build="$root/build"
cache="$root/bench/cache/large"

missing=()
for p in libsqlite3-dev libpq-dev postgresql-15; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
    sudo=""; [ "$(id -u)" -ne 0 ] && sudo="sudo"
    $sudo apt-get update
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y --no-install-recommends "${missing[@]}"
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
if [ "${1:-}" = server ]; then
    port=${TESSALY_BENCH_PG_PORT:-54331}
    cluster=$(mktemp -d)
    trap 'bash "$root/tools/pgcluster.sh" stop "$cluster"; rm -rf "$work"' EXIT
    bash "$root/tools/pgcluster.sh" start "$cluster" "$port"
    psql -h 127.0.0.1 -p "$port" -U tessaly -d postgres -q \
        -c "create database benchshop template template0 encoding 'UTF8' lc_collate 'C' lc_ctype 'C'"
    printf '[Judge]\ndbengine=PostgreSQL\nserver_name=127.0.0.1\ndbport=%s\ndbname=benchshop\ndbuser=tessaly\n' \
        "$port" >"$work/server.ini"
    echo "Copying the shop onto the server..."
    time "$build/tessaly" --home "$work" --copy-to "$work/server.ini" | tail -3
    psql -h 127.0.0.1 -p "$port" -U tessaly -d benchshop -q -c "analyze"
    "$build/bench/tessaly_bench" "$work" counters
    "$build/bench/tessaly_bench" "$work" server "postgresql://tessaly@127.0.0.1:$port/benchshop"
    exit 0
fi
"$build/bench/tessaly_bench" "$work" "$@"
