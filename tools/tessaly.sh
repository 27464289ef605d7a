#!/usr/bin/env bash
# Set-up, build, run and test on Debian 12.
#   bash tools/tessaly.sh run [tessaly options]   install what is missing, build, create the database, start
#   bash tools/tessaly.sh run --demo              the same on the small demo shop (build/demo)
#   bash tools/tessaly.sh test [--werror]         install what is missing, build, run every test
#                                                 (with the layer and format checks); --werror
#                                                 makes every compiler warning an error
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build="$root/build"
command=${1:-run}
shift || true

packages=(
    cmake ninja-build g++ pkg-config
    qt6-base-dev qt6-base-dev-tools libqt6sql6-sqlite qt6-serialport-dev libqt6serialport6 qt6-charts-dev libqt6opengl6-dev libgl-dev
    libxlsxwriter-dev libfreexl-dev libminizip-dev libssl-dev libsqlite3-dev python3-xlrd python3-openpyxl
    fonts-wqy-zenhei fonts-arphic-uming qt6-translations-l10n
    poppler-utils unicode-data xauth xvfb clang-format python3
)

install_missing() {
    local missing=()
    for p in "${packages[@]}"; do
        dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    local sudo=""
    [ "$(id -u)" -ne 0 ] && sudo="sudo"
    echo "Installing: ${missing[*]}"
    $sudo apt-get update
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y --no-install-recommends "${missing[@]}"
}

werror=OFF
[ "${CI:-}" = true ] && werror=ON
if [ "$command" = test ] && [ "${1:-}" = --werror ]; then
    werror=ON
    shift
fi

build_all() {
    cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTESSALY_WERROR=$werror
    cmake --build "$build" -j2
}

install_missing
build_all
case "$command" in
run)
    if [ "${1:-}" = "--demo" ]; then
        shift
        [ -f "$build/demo/dat/devuzov.db" ] || "$build/tessaly" --home "$build/demo" --demo-data small
        exec "$build/tessaly" --home "$build/demo" "$@"
    fi
    # The program folder is the executable's folder: build/dat/devuzov.db, build/tessaly.ini.
    [ -f "$build/dat/devuzov.db" ] || "$build/tessaly" --create-database
    exec "$build/tessaly" "$@"
    ;;
test)
    cd "$build"
    ctest --output-on-failure -j2
    ;;
*)
    echo "usage: $0 run|test" >&2
    exit 2
    ;;
esac
