# Icon group 101 of talvo.rc: the six PNG files of resources/icons/application kept as they are (32-bit
# RGBA), as icon images 1 to 6, and the group's directory written from their sizes into icones.rc.
set(TALVO_TAILLES_ICONES 16 32 48 64 128 256)
set(images "")
set(entrees "")
set(numero 0)
foreach(taille IN LISTS TALVO_TAILLES_ICONES)
    math(EXPR numero "${numero} + 1")
    set(png "${RACINE}/resources/icons/application/talvo_${taille}.png")
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${png}")
    file(SIZE "${png}" octets)
    # Width and height one byte each, 0 for 256.
    math(EXPR cote "${taille} % 256")
    math(EXPR largeurHauteur "${cote} | (${cote} << 8)")
    string(APPEND images "${numero} 3 \"${png}\"\n")
    # Width and height, colours and reserved byte, planes, bits per pixel, size (32 bits), image number.
    string(APPEND entrees "    ${largeurHauteur}, 0, 1, 32, ${octets}L, ${numero},\n")
endforeach()
list(LENGTH TALVO_TAILLES_ICONES nombre)
string(REGEX REPLACE ",\n$" "\n" entrees "${entrees}")
file(CONFIGURE OUTPUT "${CMAKE_CURRENT_BINARY_DIR}/icones.rc" @ONLY CONTENT
"@images@
101 14
BEGIN
    0, 1, @nombre@,
@entrees@END
")
