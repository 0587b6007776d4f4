#!/usr/bin/env bash
# The host's Windows layer: cross-built with mingw-w64, then run under Wine on a virtual display, with
# a Wine prefix of its own in the build tree. Missing tools fail the test.
#   host_win32.sh SOURCES BUILD_FOLDER essais   the test program of the Windows layer
#   host_win32.sh SOURCES BUILD_FOLDER talvo    talvo.exe started and looked at by sonde_talvo
set -euo pipefail
sources=$1
dossier=$2/host-win32
mode=$3
wine=$(command -v wine64 || true)
[ -n "$wine" ] || { [ -x /usr/lib/wine/wine64 ] && wine=/usr/lib/wine/wine64; }
for outil in x86_64-w64-mingw32-g++-posix x86_64-w64-mingw32-windres xvfb-run; do
  command -v "$outil" > /dev/null || { echo "manquant : $outil (scripts/install-deps)"; exit 1; }
done
[ -n "$wine" ] || { echo "manquant : wine64 (scripts/install-deps)"; exit 1; }

cmake -S "$sources/host/win32" -B "$dossier" -G Ninja \
  -DCMAKE_TOOLCHAIN_FILE="$sources/cmake/mingw-w64-x86_64.cmake" -DCMAKE_BUILD_TYPE=Release > /dev/null
cmake --build "$dossier" > /dev/null

export WINEPREFIX="$dossier/prefixe-$mode" WINEDEBUG=-all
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
# Room for a 1920 × 1080 window (the 144 DPI case). The programs bound their own waits; the timeout
# leaves room for the prefix's making and still lets the cleanup run.
lancer() { timeout -k 10 400 xvfb-run -a -s "-screen 0 2560x1600x24" "$wine" "$@"; }
# A path of the build tree as the Windows programs see it (Wine's drive Z: is the root).
windows() {
  local chemin="Z:$1"
  echo "${chemin//\//\\}"
}
case "$mode" in
  essais) lancer "$dossier/test_hote_win32.exe" ;;
  talvo) lancer "$dossier/sonde_talvo.exe" "$(windows "$dossier/talvo.exe")" "$(windows "$dossier/crochet_vue.dll")" ;;
  *) echo "mode inconnu : $mode"; exit 1 ;;
esac
