#!/usr/bin/env bash
# Builds what an operator downloads into dist/:
#   dist/tessuvo-<version>-windows-x64.zip   tessuvo.exe, 快速上手.md, SHA256SUMS
#   dist/tessuvo_<version>_<arch>.deb         /usr/bin/tessuvo and its guide
#   tools/package.sh                 both
#   tools/package.sh windows|linux   one of them
# Each is built from its preset in its own folder (build/package-windows,
# build/package-linux), so it never disturbs the everyday builds.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
# CPack reads the guide's Chinese file name through the locale.
export LC_ALL=C.UTF-8
werror=OFF; [ "${CI:-}" = "true" ] && werror=ON

editions=("$@")
[ ${#editions[@]} -gt 0 ] || editions=(windows linux)
mkdir -p dist

for preset in "${editions[@]}"; do
  case $preset in
    windows) pattern='tessuvo-*-windows-x64.zip' ;;
    linux) pattern='tessuvo_*.deb' ;;
    *) echo "unknown edition '$preset' (windows or linux)" >&2; exit 2 ;;
  esac
  dir=build/package-$preset
  echo "packaging the $preset edition in $dir"
  # Installing builds nothing by itself: only the program is built, not the
  # tests and tools of the preset.
  cmake --preset "$preset" -B "$dir" -DTESSUVO_WERROR=$werror -DTESSUVO_BENCHMARKS=OFF \
    -DCMAKE_SKIP_INSTALL_ALL_DEPENDENCY=ON >/dev/null
  cmake --build "$dir" -j 2 --target tessuvo
  rm -rf "$dir/dist"
  (cd "$dir" && cpack >cpack.log 2>&1) || { cat "$dir/cpack.log"; exit 1; }
  # shellcheck disable=SC2086 # the pattern is meant to expand
  rm -f dist/$pattern
  cp "$dir"/dist/$pattern dist/
  ls -l dist/$pattern
done
