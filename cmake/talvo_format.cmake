# format rewrites our sources with .clang-format; format-check fails, naming each file, where one differs.
find_program(TALVO_CLANG_FORMAT NAMES clang-format-14 clang-format)
if(NOT TALVO_CLANG_FORMAT)
    return()
endif()

set(TALVO_FORMAT_DOSSIERS app backend host platform tests)
set(TALVO_FORMAT_MOTIFS)
foreach(dossier IN LISTS TALVO_FORMAT_DOSSIERS)
    list(APPEND TALVO_FORMAT_MOTIFS "${PROJECT_SOURCE_DIR}/${dossier}/*.cpp" "${PROJECT_SOURCE_DIR}/${dossier}/*.h")
endforeach()
file(GLOB_RECURSE TALVO_FORMAT_SOURCES CONFIGURE_DEPENDS ${TALVO_FORMAT_MOTIFS})

add_custom_target(format
    COMMAND ${TALVO_CLANG_FORMAT} -i ${TALVO_FORMAT_SOURCES}
    WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}
    COMMENT "clang-format -i"
    VERBATIM)
add_custom_target(format-check
    COMMAND ${TALVO_CLANG_FORMAT} --dry-run --Werror ${TALVO_FORMAT_SOURCES}
    WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}
    COMMENT "clang-format --dry-run --Werror"
    VERBATIM)
