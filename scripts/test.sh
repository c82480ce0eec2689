#!/usr/bin/env bash
# Builds everything with AddressSanitizer and UBSan and runs every test; ends with ctest's summary.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh debug
ctest --preset debug -j "$(nproc)" "$@"
