#!/usr/bin/env bash
# Builds everything with AddressSanitizer and UBSan and runs every test, then cross-builds for Windows and
# runs the Windows tests under Wine; ends with ctest's summary of the Windows leg. Arguments go to both ctest
# runs (for example -R NAME).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh debug
ctest --preset debug -j "$(nproc)" "$@"
scripts/setup.sh windows
ctest --preset windows -j "$(nproc)" "$@"
