#!/usr/bin/env bash
# Fails when a C++ file of the program, its tests, tools or benchmarks differs from what
# clang-format (with the repository's .clang-format) would write.
set -euo pipefail
cd "$(dirname "$0")/.."
files=$(git ls-files '*.cpp' '*.h' 2>/dev/null || find . -path ./build -prune -o \( -name '*.cpp' -o -name '*.h' \) -print)
out=$(echo "$files" | xargs clang-format --dry-run 2>&1 | grep -E '^[^ ].*: (warning|error):' | cut -d: -f1 | sort -u || true)
if [ -n "$out" ]; then
    echo "Not formatted (run clang-format -i on them):"
    echo "$out"
    exit 1
fi
echo "format: $(echo "$files" | wc -l) files as clang-format writes them"
