#!/usr/bin/env bash
# The host's Windows layer: cross-built with mingw-w64, its test program run under Wine on a virtual
# display, with a Wine prefix of its own in the build tree. Missing tools fail the test.
#   host_win32.sh SOURCES BUILD_FOLDER
set -euo pipefail
sources=$1
dossier=$2/host-win32
wine=$(command -v wine64 || true)
[ -n "$wine" ] || { [ -x /usr/lib/wine/wine64 ] && wine=/usr/lib/wine/wine64; }
for outil in x86_64-w64-mingw32-g++-posix x86_64-w64-mingw32-windres xvfb-run; do
  command -v "$outil" > /dev/null || { echo "manquant : $outil (scripts/install-deps)"; exit 1; }
done
[ -n "$wine" ] || { echo "manquant : wine64 (scripts/install-deps)"; exit 1; }

cmake -S "$sources/host/win32" -B "$dossier" -G Ninja \
  -DCMAKE_TOOLCHAIN_FILE="$sources/cmake/mingw-w64-x86_64.cmake" -DCMAKE_BUILD_TYPE=Release > /dev/null
cmake --build "$dossier" > /dev/null

export WINEPREFIX="$dossier/prefixe" WINEDEBUG=-all
wineserver=$(command -v wineserver || true)
[ -n "$wineserver" ] || wineserver=/usr/lib/wine/wineserver64
# About 700 MB, made again in a few seconds: not kept after the run. The prefix's server may still be
# writing into it when the program has ended: stop it first.
nettoyer() {
  "$wineserver" -k > /dev/null 2>&1 || true
  "$wineserver" -w > /dev/null 2>&1 || true
  for _ in 1 2 3; do
    rm -rf "$WINEPREFIX" 2> /dev/null && return 0
    sleep 1
  done
  echo "préfixe Wine laissé : $WINEPREFIX"
}
trap nettoyer EXIT
# Room for a 1920 × 1080 window (the 144 DPI case).
ecran=(-a -s "-screen 0 2560x1600x24")
xvfb-run "${ecran[@]}" "$wine" "$dossier/test_hote_win32.exe"
set +e
xvfb-run "${ecran[@]}" "$wine" "$dossier/test_hote_win32.exe" --ouverture-impossible
code=$?
set -e
if [ "$code" -ne 1 ]; then
  echo "FAIL : ouverture impossible : code $code au lieu de 1"
  exit 1
fi
echo "PASS : ouverture impossible : code 1"
