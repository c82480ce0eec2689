#!/usr/bin/env bash
# Builds the optimised program and starts the window; every argument (files, folders) is passed on.
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
"$here/scripts/setup.sh" release >&2
exec "$here/build/release/app/zorvan" "$@"
