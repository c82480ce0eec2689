#!/usr/bin/env bash
# Installs the cross compiler for 64-bit Windows, Wine and the locale sources, then configures and builds the
# windows preset (engine, platform, operations, zorvan-batch and their tests as .exe files). The tests run
# under Wine through scripts/wine-run.sh: ctest --preset windows.
set -euo pipefail
cd "$(dirname "$0")/.."

# cmake, ninja and GoogleTest's sources come with the Linux build's packages.
packages=(g++-mingw-w64-x86-64-posix wine wine64 locales
          cmake ninja-build libgtest-dev libgmock-dev zip)
scripts/install-packages.sh "${packages[@]}"

cmake --preset windows >/dev/null
cmake --build --preset windows -j "$(nproc)"
