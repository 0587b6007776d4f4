# The application's layers, lowest first: app_domain, app_data, app_core, app_presentation. Each is
# an OBJECT library built from every file of its folder; libapp is made of the four.
#
# Two checks keep the direction, both part of the build:
# - a layer's sources may include no header of a layer above it (checked whenever one of them changes);
# - the objects of each layer below presentation, with those of the layers under it, link as a
#   shared module with -Wl,--no-undefined against the libraries that layer declares, without Widgets.
set(TALVO_COUCHES domain data core presentation)

function(talvo_couche couche)
    cmake_parse_arguments(PARSE_ARGV 1 ARG "" "" "LIENS")
    set(cible app_${couche})
    file(GLOB_RECURSE sources CONFIGURE_DEPENDS
        "${CMAKE_CURRENT_SOURCE_DIR}/${couche}/*.cpp" "${CMAKE_CURRENT_SOURCE_DIR}/${couche}/*.h")
    add_library(${cible} OBJECT ${sources})
    target_link_libraries(${cible} PUBLIC talvo_config ${ARG_LIENS})
    talvo_pch(${cible})

    # The layers above this one: their headers are out of reach.
    list(FIND TALVO_COUCHES ${couche} rang)
    math(EXPR suivant "${rang} + 1")
    set(interdites)
    list(LENGTH TALVO_COUCHES nombre)
    if(suivant LESS nombre)
        list(SUBLIST TALVO_COUCHES ${suivant} -1 interdites)
    endif()
    if(interdites)
        set(temoin "${CMAKE_CURRENT_BINARY_DIR}/${cible}_inclusions.ok")
        add_custom_command(OUTPUT ${temoin}
            COMMAND ${CMAKE_COMMAND} "-DCOUCHE=${couche}" "-DINTERDITES=${interdites}"
                "-DSOURCES=${sources}" "-DTEMOIN=${temoin}"
                -P "${PROJECT_SOURCE_DIR}/cmake/verifier_inclusions.cmake"
            DEPENDS ${sources} "${PROJECT_SOURCE_DIR}/cmake/verifier_inclusions.cmake"
            COMMENT "Includes of app/${couche} stay below ${interdites}"
            VERBATIM)
        add_custom_target(${cible}_inclusions DEPENDS ${temoin})
        add_dependencies(${cible} ${cible}_inclusions)
    endif()
endfunction()

# Links the objects of the given layers as a shared module that must resolve every symbol without the
# layers above them.
function(talvo_verifier_liens nom)
    set(liens)
    foreach(couche IN LISTS ARGN)
        list(APPEND liens app_${couche})
    endforeach()
    # Linked directly, an OBJECT library gives its objects and its usage requirements.
    add_library(${nom} MODULE)
    target_link_libraries(${nom} PRIVATE ${liens})
    set_target_properties(${nom} PROPERTIES AUTOMOC OFF)
    target_link_options(${nom} PRIVATE -Wl,--no-undefined -Wl,--strip-all)
endfunction()
