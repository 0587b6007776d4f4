#!/usr/bin/env bash
# The Debian package made from the build's programs (cpack -G DEB): its files and control scripts, read
# with dpkg-deb, then the programs started from its unpacked tree. Missing tools fail the test.
#   test_paquet.sh BUILD_FOLDER
set -euo pipefail
construction=$1
for outil in cpack dpkg-deb dpkg-shlibdeps; do
  command -v "$outil" > /dev/null || { echo "manquant : $outil (scripts/install-deps)"; exit 1; }
done
travail=$(mktemp -d)
trap 'rm -rf "$travail"' EXIT

if ! cpack --config "$construction/CPackConfig.cmake" -G DEB -B "$travail" > "$travail/cpack.log" 2>&1; then
  cat "$travail/cpack.log"
  exit 1
fi
paquet=$(echo "$travail"/talvo_*.deb)
[ -f "$paquet" ] || { echo "aucun paquet talvo_*.deb"; cat "$travail/cpack.log"; exit 1; }
dpkg-deb -c "$paquet" | awk '{ print $6 }' > "$travail/contenu"

echecs=0
echouer() { echo "ÉCHEC : $*"; echecs=$((echecs + 1)); }

for chemin in ./usr/bin/talvo ./usr/bin/talvo-serveur ./usr/lib/talvo/libapp.so \
  ./usr/share/applications/talvo.desktop \
  ./usr/share/icons/hicolor/16x16/apps/talvo.png ./usr/share/icons/hicolor/32x32/apps/talvo.png \
  ./usr/share/icons/hicolor/48x48/apps/talvo.png ./usr/share/icons/hicolor/64x64/apps/talvo.png \
  ./usr/share/icons/hicolor/128x128/apps/talvo.png ./usr/share/icons/hicolor/256x256/apps/talvo.png \
  ./usr/share/icons/hicolor/scalable/apps/talvo.svg \
  ./usr/lib/udev/rules.d/70-talvo-imprimantes-usb.rules \
  ./usr/lib/systemd/system/talvo-serveur.service \
  ./usr/share/man/man1/talvo-serveur.1.gz ./usr/share/doc/talvo/OFL-Poppins.txt; do
  grep -qxF "$chemin" "$travail/contenu" || echouer "absent du paquet : $chemin"
done
# Shipped disabled: no link that enables the unit.
if grep -q '^\./etc/systemd/' "$travail/contenu"; then echouer "le service est activé par le paquet"; fi

# The libraries' packages come from the programs' links.
depends=$(dpkg-deb -f "$paquet" Depends)
for dependance in libqt6widgets6 libqt6httpserver6 libsqlite3-0 libzip4 libsodium23 passwd; do
  grep -q "\b$dependance\b" <<< "$depends" || echouer "Depends sans $dependance : $depends"
done

dpkg-deb -e "$paquet" "$travail/controle"
grep -q 'useradd --system' "$travail/controle/postinst" || echouer "postinst ne crée pas l'utilisateur du service"
grep -q 'udevadm control --reload' "$travail/controle/postinst" || echouer "postinst ne recharge pas les règles udev"
grep -q 'systemctl enable' "$travail/controle/postinst" && echouer "postinst active le service"
for script in postinst prerm postrm; do
  sh -n "$travail/controle/$script" || echouer "$script : erreur de syntaxe"
done

dpkg-deb -x "$paquet" "$travail/racine"
racine=$travail/racine
grep -qx 'Exec=talvo' "$racine/usr/share/applications/talvo.desktop" || echouer "talvo.desktop : Exec"
grep -qx 'Icon=talvo' "$racine/usr/share/applications/talvo.desktop" || echouer "talvo.desktop : Icon"
grep -q '^ExecStart=/usr/bin/talvo-serveur serve --data /var/lib/talvo-serveur ' \
  "$racine/usr/lib/systemd/system/talvo-serveur.service" || echouer "talvo-serveur.service : ExecStart"
# The unpacked programs run from there: talvo finds libapp beside it (RPATH), the help lists the backup.
# Outputs are read whole before they are searched: under pipefail, grep -q leaving early would make the
# writer die of SIGPIPE and fail the check.
aide=$("$racine/usr/bin/talvo-serveur" --help)
grep -q '^  sauvegarder ' <<< "$aide" || echouer "talvo-serveur --help"
liens=$(ldd "$racine/usr/bin/talvo")
grep -q "libapp.so => $racine/usr/bin/../lib/talvo/libapp.so" <<< "$liens" \
  || echouer "talvo ne trouve pas libapp.so : $(grep libapp <<< "$liens")"
if grep -q 'not found' <<< "$liens"; then echouer "bibliothèque manquante : $(grep 'not found' <<< "$liens")"; fi
manuel=$(zcat "$racine/usr/share/man/man1/talvo-serveur.1.gz")
grep -q '^\.TH TALVO-SERVEUR 1' <<< "$manuel" || echouer "page de manuel"

[ "$echecs" -eq 0 ] || exit 1
echo "paquet $(basename "$paquet") : contenu conforme"
