#!/usr/bin/env bash
# Installs what the project needs on Debian 12 (only the packages that are missing), then configures
# and builds one preset: scripts/setup.sh [debug|release|nogui|windows]
# The windows preset cross-builds for 64-bit Windows; scripts/setup-windows.sh installs what it needs.
set -euo pipefail
cd "$(dirname "$0")/.."
preset="${1:-release}"

if [ "$preset" = windows ]; then
  exec scripts/setup-windows.sh
fi

# librsvg2-bin renders the icons; desktop-file-utils, appstream and man-db check the desktop entry, the
# metainfo and the manual pages in the tests.
packages=(g++ cmake ninja-build pkg-config git python3
          libgtest-dev libgmock-dev libbenchmark-dev
          qt6-base-dev qt6-base-dev-tools libgl-dev qt6-translations-l10n
          fonts-ipafont-gothic xvfb xauth
          librsvg2-bin desktop-file-utils appstream man-db
          clang libclang-rt-14-dev llvm)
scripts/install-packages.sh "${packages[@]}"

cmake --preset "$preset" >/dev/null
cmake --build --preset "$preset" -j "$(nproc)"
