#!/usr/bin/env bash
# Installs the Debian packages a command needs (only those missing; with sudo
# when not root), for building and testing by hand:
#   tools/install-deps.sh SET...
#     play   building the program        test   the suite and its tools
#     deb    the Debian package (cpack)  web    the browser build
#     bench  the benchmark
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/ci/packages.sh"
[ $# -ge 1 ] || { sed -n '2,8s/^# \{0,1\}//p' "${BASH_SOURCE[0]}" >&2; exit 2; }
ensure_sets "$@"
