#!/bin/bash
# The reliability runs on fresh copies of the demo shop: KILLS operations killed at random moments
# (default 1000), then two processes making OPS operations each (default 2000) on the same five
# cards. Each prints its figures; the exit status is 0 when every check held.
#   bash tools/crashtest.sh                     # the full runs
#   KILLS=100 bash tools/crashtest.sh           # the short run of the tests
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
tessaly=${TESSALY:-$here/build/tessaly}
crashtest=${CRASHTEST:-$here/build/tessaly_crashtest}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
for shop in killed concurrent; do
    "$tessaly" --home "$work/$shop" --demo-data small >/dev/null
done
echo "== ${KILLS:-1000} kills"
"$crashtest" kill --home "$work/killed" --kills "${KILLS:-1000}" --seed "${SEED:-1}"
echo "== 2 processes x ${OPS:-2000} operations"
"$crashtest" concurrent --home "$work/concurrent" --processes 2 --ops "${OPS:-2000}" --cards 5 \
    --seed "${SEED:-1}"
