#!/usr/bin/env bash
# Runs emscripten's file packager as cmake/web.cmake calls it, leaving out
# its note that the program must be linked with -sFORCE_FILESYSTEM (web.cmake
# links it so); whatever else the packager says is kept, and its exit status.
# Usage: bash pack_files.sh PYTHON FILE_PACKAGER ARGS...
set -o pipefail
{ "$@" 2>&1 1>&3 3>&- | { grep -vF 'Remember to build the main file with `-sFORCE_FILESYSTEM`' || true; } >&2; } 3>&1
