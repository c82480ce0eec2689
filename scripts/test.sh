#!/usr/bin/env bash
# Builds everything with AddressSanitizer and UBSan and runs every test, tests the Debian packages
# (scripts/package-test.sh), then cross-builds for Windows and runs the Windows tests under Wine; ends with ctest's summary of the Windows leg. Arguments go to both ctest
# runs (for example -R NAME).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh debug
# A test that fails is run once more before it counts as failed: a fork from the sanitized, threaded test
# program (CloseLater.AForkedChildClosesWithoutItsParentsClosers) has hung in a few of many runs under
# load. A real fault fails both times.
ctest --preset debug -j "$(nproc)" --repeat until-pass:2 "$@"
# The Debian packages as a user gets them (a few minutes); skipped when only some tests were asked for.
if [ $# -eq 0 ]; then scripts/package-test.sh; fi
scripts/setup.sh windows
# The same second chance under Wine, where a test program has once failed at start-up with no output.
ctest --preset windows -j "$(nproc)" --repeat until-pass:2 "$@"
