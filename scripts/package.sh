#!/usr/bin/env bash
# Builds the Debian packages from the release preset and checks them with lintian:
#   scripts/package.sh [FOLDER]   writes zorvan_VERSION_ARCH.deb (the window) and zorvan-batch_VERSION_ARCH.deb
#                                 (the command line, no Qt) and lintian.txt to FOLDER (default build/release/packages)
# Install them with: sudo apt install ./FOLDER/zorvan_*.deb ./FOLDER/zorvan-batch_*.deb
set -euo pipefail
cd "$(dirname "$0")/.."
out="${1:-build/release/packages}"
mkdir -p "$out"
out="$(cd "$out" && pwd)"

# The build's packages (as scripts/setup.sh has them), dpkg-dev for the dependencies that cpack computes from
# the programs (dpkg-shlibdeps), and lintian.
packages=(g++ cmake ninja-build pkg-config python3 libgtest-dev libgmock-dev libbenchmark-dev
          qt6-base-dev qt6-base-dev-tools libgl-dev librsvg2-bin man-db dpkg-dev lintian)
scripts/install-packages.sh "${packages[@]}"

cmake --preset release >/dev/null
# Only what the packages hold: the tests and benchmarks of the release preset are not needed for them.
cmake --build --preset release -j "$(nproc)" --target zorvan zorvan-batch zorvan_package_files
rm -f "$out"/zorvan_*.deb "$out"/zorvan-batch_*.deb
(cd build/release && cpack -G DEB -B "$out" >/dev/null)
rm -rf "$out/_CPack_Packages"
debs=("$out"/zorvan_*.deb "$out"/zorvan-batch_*.deb)
for deb in "${debs[@]}"; do
  [ -f "$deb" ] || { echo "package.sh: no package $deb" >&2; exit 1; }
  echo "--- $deb"
  dpkg-deb --field "$deb" Package Version Depends Recommends Suggests Installed-Size
done
# The command line must not pull in Qt, so that a server can install it alone.
if dpkg-deb --field "$out"/zorvan-batch_*.deb Depends | grep -qi qt; then
  echo "package.sh: zorvan-batch depends on Qt" >&2
  exit 1
fi

# Fails on errors and warnings; the informational tags that remain are explained in the README.
echo "--- lintian"
lintian --fail-on error,warning --display-info "${debs[@]}" | tee "$out/lintian.txt"
echo "lintian: done"
