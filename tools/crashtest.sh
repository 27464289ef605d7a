#!/bin/bash
# The reliability runs on fresh copies of the demo shop: KILLS operations killed at random moments
# (default 1000), then PROCESSES processes (default 2) making OPS operations each (default 2000) on
# the same five cards. Each prints its figures; the exit status is 0 when every check held.
#   bash tools/crashtest.sh                     # the full runs
#   KILLS=100 bash tools/crashtest.sh           # the short run of the tests
#   SERVER=127.0.0.1:5432 bash tools/crashtest.sh   # the shops as databases on a PostgreSQL server
#                                                   # (role "tessaly", which may create databases)
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
tessaly=${TESSALY:-$here/build/tessaly}
crashtest=${CRASHTEST:-$here/build/tessaly_crashtest}
work=$(mktemp -d)
server=${SERVER:-${TESSALY_TEST_SERVER:-}}
# On a server the concurrency run is four counters, as a shop with several would have.
[ -n "$server" ] && : "${PROCESSES:=4}" "${OPS:=1000}"
databases=()
cleanup() {
    for db in "${databases[@]}"; do
        psql -h "${server%:*}" -p "${server#*:}" -U tessaly -d postgres -qc "drop database if exists $db with (force)"
    done
    rm -rf "$work"
}
trap cleanup EXIT
for shop in killed concurrent; do
    mkdir -p "$work/$shop"
    if [ -n "$server" ]; then
        db="crash_${shop}_$$"
        psql -h "${server%:*}" -p "${server#*:}" -U tessaly -d postgres -qc "create database $db"
        databases+=("$db")
        printf '[Judge]\ndbengine=PostgreSQL\nserver_name=%s\ndbport=%s\ndbname=%s\ndbuser=tessaly\n' \
            "${server%:*}" "${server#*:}" "$db" >"$work/$shop/tessaly.ini"
    fi
    "$tessaly" --home "$work/$shop" --demo-data small >/dev/null
done
echo "== ${KILLS:-1000} kills"
"$crashtest" kill --home "$work/killed" --kills "${KILLS:-1000}" --seed "${SEED:-1}"
echo "== ${PROCESSES:-2} processes x ${OPS:-2000} operations"
"$crashtest" concurrent --home "$work/concurrent" --processes "${PROCESSES:-2}" --ops "${OPS:-2000}" --cards 5 \
    --seed "${SEED:-1}"
