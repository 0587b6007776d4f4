# Installation and the Debian package: `cpack -G DEB` in the optimised build folder makes
# talvo_VERSION_ARCH.deb. The fonts and icons are compiled into the application (Qt resources), so the
# programs read nothing beside themselves at run time; libapp, the one library of ours, goes to a
# private folder that talvo finds through its RPATH.
set(TALVO_DOSSIER_BIBLIOTHEQUE lib/talvo)
set(TALVO_PAQUET_SOURCES ${PROJECT_SOURCE_DIR}/resources/paquet)

# The version the program shows (host/metadonnees_talvo.h) is the package's.
file(STRINGS ${PROJECT_SOURCE_DIR}/host/metadonnees_talvo.h ligneVersion REGEX "version = QStringLiteral")
string(REGEX REPLACE ".*QStringLiteral\\(\"([^\"]+)\"\\).*" "\\1" TALVO_VERSION_PAQUET "${ligneVersion}")

set_target_properties(talvo PROPERTIES INSTALL_RPATH "$ORIGIN/../${TALVO_DOSSIER_BIBLIOTHEQUE}")
install(TARGETS talvo talvo-serveur RUNTIME DESTINATION bin)
install(TARGETS app LIBRARY DESTINATION ${TALVO_DOSSIER_BIBLIOTHEQUE} NAMELINK_SKIP)

install(FILES ${TALVO_PAQUET_SOURCES}/talvo.desktop DESTINATION share/applications)
foreach(taille 16 32 48 64 128 256)
    install(FILES ${PROJECT_SOURCE_DIR}/resources/icons/application/talvo_${taille}.png
        DESTINATION share/icons/hicolor/${taille}x${taille}/apps RENAME talvo.png)
endforeach()
install(FILES ${PROJECT_SOURCE_DIR}/resources/icons/application/talvo.svg DESTINATION share/icons/hicolor/scalable/apps)
install(FILES ${PROJECT_SOURCE_DIR}/resources/udev/70-talvo-imprimantes-usb.rules DESTINATION lib/udev/rules.d)
install(FILES ${TALVO_PAQUET_SOURCES}/talvo-serveur.service DESTINATION lib/systemd/system)
install(FILES ${PROJECT_SOURCE_DIR}/resources/fonts/OFL.txt DESTINATION share/doc/talvo RENAME OFL-Poppins.txt)

set(TALVO_PAGE_MANUEL ${PROJECT_BINARY_DIR}/talvo-serveur.1.gz)
add_custom_command(OUTPUT ${TALVO_PAGE_MANUEL}
    COMMAND ${CMAKE_COMMAND} -DPROGRAMME=$<TARGET_FILE:talvo-serveur> -DVERSION=${TALVO_VERSION_PAQUET}
        -DSORTIE=${TALVO_PAGE_MANUEL} -P ${PROJECT_SOURCE_DIR}/cmake/talvo_page_manuel.cmake
    DEPENDS talvo-serveur ${PROJECT_SOURCE_DIR}/cmake/talvo_page_manuel.cmake
    COMMENT "Manual page of talvo-serveur"
    VERBATIM)
add_custom_target(talvo_page_manuel ALL DEPENDS ${TALVO_PAGE_MANUEL})
install(FILES ${TALVO_PAGE_MANUEL} DESTINATION share/man/man1)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME talvo)
set(CPACK_PACKAGE_VERSION ${TALVO_VERSION_PAQUET})
set(CPACK_PACKAGE_VENDOR "Talvo Mira Internationale")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Gestion commerciale des boutiques, avec son serveur de boutique")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "Talvo Mira Internationale <support@talvo.app>")
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "Gestion commerciale des boutiques, avec son serveur de boutique
 talvo : ventes en caisse avec tickets, catalogue et stock, achats, clients et créances, agenda,
 finances et personnel. talvo-serveur : le serveur de boutique que partagent les caisses, livré
 comme service systemd désactivé (talvo-serveur.service), avec sa sauvegarde en ligne.")
# The libraries' packages from the programs' links; the rest by name.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS ${PROJECT_BINARY_DIR}/app)
# libpq5: loaded by the store at its first PostgreSQL connection, hence not seen in the links.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "passwd, libpq5")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "udev, systemd, hicolor-icon-theme")
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA
    ${TALVO_PAQUET_SOURCES}/postinst ${TALVO_PAQUET_SOURCES}/prerm ${TALVO_PAQUET_SOURCES}/postrm)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_DEBIAN_COMPRESSION_TYPE gzip)
# Written beside the build's own files, never into the source folder.
set(CPACK_PACKAGE_DIRECTORY ${PROJECT_BINARY_DIR}/paquet)
include(CPack)
