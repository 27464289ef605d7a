#!/usr/bin/env bash
# Set-up, build, run and test on Debian 12.
#   bash tools/tessaly.sh run [tessaly options]   install what is missing, build, create the database, start
#   bash tools/tessaly.sh run --demo              the same on the small demo shop (build/demo)
#   bash tools/tessaly.sh test [--werror]         install what is missing, build, run every test
#                                                 (with the layer and format checks); --werror
#                                                 makes every compiler warning an error
#   bash tools/tessaly.sh sanitize                the same tests built with AddressSanitizer and
#                                                 UndefinedBehaviorSanitizer (build-sanitize)
#   bash tools/tessaly.sh test-postgres           the same tests against a throwaway PostgreSQL 15
#                                                 server started for the run (tools/pgcluster.sh)
#   bash tools/tessaly.sh package                 the Debian package (build/tessaly_*.deb), installed
#                                                 and tried in a temporary home, then removed
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build="$root/build"
command=${1:-run}
shift || true

packages=(
    cmake ninja-build g++ pkg-config
    qt6-base-dev qt6-base-dev-tools libqt6sql6-sqlite libqt6sql6-psql postgresql-15 postgresql-client-15 qt6-serialport-dev libqt6serialport6 qt6-charts-dev libqt6opengl6-dev libgl-dev
    libxlsxwriter-dev libfreexl-dev libminizip-dev libssl-dev libsqlite3-dev libpq-dev python3-xlrd python3-openpyxl
    fonts-wqy-zenhei fonts-arphic-uming qt6-translations-l10n
    poppler-utils unicode-data xauth xvfb clang-format python3 dpkg-dev desktop-file-utils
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
if { [ "$command" = test ] || [ "$command" = test-postgres ]; } && [ "${1:-}" = --werror ]; then
    werror=ON
    shift
fi

sanitize=OFF
if [ "$command" = sanitize ]; then
    # The sanitizers' instrumentation makes the compiler warn where it would not otherwise: warnings
    # are errors in the plain build only.
    build="$root/build-sanitize"
    sanitize=ON
    werror=OFF
fi

build_all() {
    # The sanitized build is for finding faults, not for speed: light optimisation and line tables
    # only, so that it builds in a fraction of the time.
    local type=RelWithDebInfo
    [ $sanitize = ON ] && type=Sanitize
    cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=$type -DCMAKE_CXX_FLAGS_SANITIZE="-O1 -g1" \
        -DTESSALY_WERROR=$werror -DTESSALY_SANITIZE=$sanitize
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
sanitize)
    # Leaks are not counted: the system's font and display libraries keep their caches to the end.
    cd "$build"
    ASAN_OPTIONS=detect_leaks=0:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1 \
        ctest --output-on-failure -j2 -E '^(format|layers|glossary)$'
    ;;
test-postgres)
    # Each test makes its own database on the server. The house rules do not depend on the engine.
    cluster=$(mktemp -d /tmp/tessaly-pg.XXXXXX)
    port=${TESSALY_PG_PORT:-54329}
    bash "$root/tools/pgcluster.sh" start "$cluster" "$port"
    trap 'bash "$root/tools/pgcluster.sh" stop "$cluster"' EXIT
    cd "$build"
    TESSALY_TEST_SERVER=127.0.0.1:$port ctest --output-on-failure -j2 -E '^(format|layers|glossary)$'
    ;;
package)
    cd "$build"
    rm -f tessaly_*.deb
    cpack -G DEB
    deb=$(ls "$build"/tessaly_*.deb)
    desktop-file-validate "$root/packaging/tessaly.desktop"
    sudo=""
    [ "$(id -u)" -ne 0 ] && sudo="sudo"
    # --reinstall: a package of the same version left by an earlier run is replaced, not kept.
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y --reinstall --no-install-recommends "$deb"
    trap 'DEBIAN_FRONTEND=noninteractive $sudo apt-get remove -y tessaly' EXIT
    # The installed program, as a new user starts it: its data goes into the user's folder.
    home=$(mktemp -d /tmp/tessaly-home.XXXXXX)
    (
        cd /
        export HOME="$home" QT_QPA_PLATFORM=offscreen
        unset TESSALY_HOME XDG_DATA_HOME
        /usr/bin/tessaly --create-database
        /usr/bin/tessaly --demo-data small
        /usr/bin/tessaly --audit
    )
    test -f "$home/.local/share/tessaly/dat/devuzov.db"
    test -f /usr/share/tessaly/help/index.html
    test -f /usr/share/man/man1/tessaly.1
    rm -rf "$home"
    echo "package: $deb installed, created and filled a demo shop in a new user's folder"
    ;;
*)
    echo "usage: $0 run|test|sanitize|test-postgres|package" >&2
    exit 2
    ;;
esac
