#!/usr/bin/env bash
# A throwaway PostgreSQL 15 cluster for the tests, run by an unprivileged user.
#   bash tools/pgcluster.sh start DIR PORT   initialises DIR (character type "C", UTF-8), starts the
#                                            server on 127.0.0.1:PORT and makes the role "tessaly",
#                                            which may create databases
#   bash tools/pgcluster.sh stop DIR         stops it and removes DIR
set -euo pipefail
bin=/usr/lib/postgresql/15/bin
command=$1
dir=$2

as_owner() {
    if [ "$(id -u)" -eq 0 ]; then runuser -u postgres -- "$@"; else "$@"; fi
}

case "$command" in
start)
    port=$3
    mkdir -p "$dir"
    [ "$(id -u)" -eq 0 ] && chown postgres "$dir"
    as_owner "$bin/initdb" -D "$dir/data" --locale=C --encoding=UTF8 -A trust -U postgres >/dev/null
    as_owner "$bin/pg_ctl" -D "$dir/data" -l "$dir/log" -w \
        -o "-p $port -k $dir -c listen_addresses=127.0.0.1 -c fsync=off -c max_connections=200" start >/dev/null
    as_owner "$bin/psql" -h "$dir" -p "$port" -U postgres -q -c "create role tessaly login createdb; grant pg_signal_backend to tessaly"
    ;;
stop)
    as_owner "$bin/pg_ctl" -D "$dir/data" -m fast -w stop >/dev/null || true
    rm -rf "$dir"
    ;;
esac
