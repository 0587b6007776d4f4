# talvo_add_test(NAME SOURCES a.cpp b.cpp LIBS lib1 lib2 [ENV VAR=val ...] [TIMEOUT s])
# One Qt Test executable, registered with CTest, with a fixed environment.
function(talvo_add_test name)
    cmake_parse_arguments(T "" "TIMEOUT" "SOURCES;LIBS;ENV" ${ARGN})
    add_executable(${name} ${T_SOURCES})
    set_target_properties(${name} PROPERTIES TALVO_PROGRAMME_TEST ON)
    target_link_libraries(${name} PRIVATE talvo_config talvo_tests_qt ${T_LIBS})
    target_precompile_headers(${name} REUSE_FROM talvo_pch_tests)
    # The moc output of a test is included by its source: its moc file is nearly always empty, and
    # loading the precompiled header would be most of its compile time.
    set_source_files_properties(${CMAKE_CURRENT_BINARY_DIR}/${name}_autogen/mocs_compilation.cpp
        PROPERTIES SKIP_PRECOMPILE_HEADERS ON)
    set_target_properties(${name} PROPERTIES UNITY_BUILD ON)
    target_compile_definitions(${name} PRIVATE
        TALVO_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
        TALVO_BINARY_DIR="${PROJECT_BINARY_DIR}")
    add_test(NAME ${name} COMMAND ${name})
    if(NOT T_TIMEOUT)
        set(T_TIMEOUT 300)
    endif()
    set_tests_properties(${name} PROPERTIES
        TIMEOUT ${T_TIMEOUT}
        ENVIRONMENT "QT_QPA_PLATFORM=offscreen;TZ=Africa/Douala;LANG=C.UTF-8;LC_ALL=C.UTF-8;${T_ENV}")
endfunction()

# Every program under a folder (helpers and benchmarks of the tests too) as a test program.
function(talvo_marquer_programmes_test dossier)
    get_property(cibles DIRECTORY ${dossier} PROPERTY BUILDSYSTEM_TARGETS)
    foreach(cible IN LISTS cibles)
        get_target_property(type ${cible} TYPE)
        if(type STREQUAL "EXECUTABLE")
            set_target_properties(${cible} PROPERTIES TALVO_PROGRAMME_TEST ON)
        endif()
    endforeach()
    get_property(sousDossiers DIRECTORY ${dossier} PROPERTY SUBDIRECTORIES)
    foreach(sousDossier IN LISTS sousDossiers)
        talvo_marquer_programmes_test(${sousDossier})
    endforeach()
endfunction()
