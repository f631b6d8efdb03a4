#!/usr/bin/env bash
# Fails where a source file is not as clang-format would write it.
# Usage: check_format.sh <file>...
set -euo pipefail
format=$(command -v clang-format || command -v clang-format-14)
if ! "$format" --dry-run --Werror --style=file "$@"; then
    echo "FAILED: run 'cmake --build <build folder> --target format' and commit the result"
    exit 1
fi
echo "clang-format: $# files in shape"
