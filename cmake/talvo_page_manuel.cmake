# cmake -DPROGRAMME=talvo-serveur -DVERSION=V -DSORTIE=talvo-serveur.1.gz -P talvo_page_manuel.cmake
# The manual page of talvo-serveur: its --help text, as it stands, in a roff page, compressed.
execute_process(COMMAND "${PROGRAMME}" --help OUTPUT_VARIABLE aide RESULT_VARIABLE code)
if(NOT code EQUAL 0)
    message(FATAL_ERROR "${PROGRAMME} --help : ${code}")
endif()
# roff reads a backslash as an escape and a line starting with "." or "'" as a request.
string(REPLACE "\\" "\\e" aide "${aide}")
string(REGEX REPLACE "(^|\n)([.'])" "\\1\\\\&\\2" aide "${aide}")
cmake_path(REMOVE_EXTENSION SORTIE LAST_ONLY OUTPUT_VARIABLE page)
file(WRITE "${page}" ".TH TALVO-SERVEUR 1 \"\" \"Talvo ${VERSION}\" \"Commandes\"
.SH NOM
talvo-serveur \\- serveur de boutique de Talvo
.SH DESCRIPTION
.nf
${aide}.fi
.SH VOIR AUSSI
La page du service : systemctl status talvo-serveur (unité talvo-serveur.service).
")
file(ARCHIVE_CREATE OUTPUT "${SORTIE}" PATHS "${page}" FORMAT raw COMPRESSION GZip)
