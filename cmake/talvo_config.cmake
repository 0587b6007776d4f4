# Flags shared by every target of ours.
add_library(talvo_config INTERFACE)
target_compile_features(talvo_config INTERFACE cxx_std_20)
# Optimised (-O2, and the sanitizers' -O1), GCC 12 reports maybe-uninitialized false positives inside
# inlined library code (std::rotate over a type holding a std::optional<QString>, moves of optionals):
# there it stays a warning.
target_compile_options(talvo_config INTERFACE
    -Wall -Wextra -Wno-missing-field-initializers
    $<$<BOOL:${TALVO_WERROR}>:-Werror
        $<$<OR:$<NOT:$<CONFIG:Debug>>,$<BOOL:${TALVO_SANITIZE}>>:-Wno-error=maybe-uninitialized>>)
target_compile_definitions(talvo_config INTERFACE
    QT_STRICT_ITERATORS
    QT_NO_URL_CAST_FROM_STRING)
# Strings of the program are built explicitly (no conversion from char*, builders for concatenation).
# Test programs (TALVO_PROGRAMME_TEST) keep the plain conversions for their expected values.
set(TALVO_CHAINES_STRICTES $<NOT:$<BOOL:$<TARGET_PROPERTY:TALVO_PROGRAMME_TEST>>>)
target_compile_definitions(talvo_config INTERFACE
    $<${TALVO_CHAINES_STRICTES}:QT_NO_CAST_FROM_ASCII>
    $<${TALVO_CHAINES_STRICTES}:QT_USE_QSTRINGBUILDER>)
# A lighter Debug build with GCC: its collector runs less often (a fifth of the compile time of our
# coroutine-heavy files, for a tenth more memory), and on Linux the debug info stays in .dwo files beside
# the objects instead of being copied, and compressed, into every program that links them.
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    target_compile_options(talvo_config INTERFACE
        "$<$<CONFIG:Debug>:--param=ggc-min-expand=100;--param=ggc-min-heapsize=524288>")
    if(CMAKE_SYSTEM_NAME STREQUAL "Linux")
        target_compile_options(talvo_config INTERFACE $<$<CONFIG:Debug>:-gsplit-dwarf>)
    endif()
endif()
# In a unity build every file of a batch is an included file, for which GCC reports the file-local
# types that a coroutine frame holds.
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    target_compile_options(talvo_config INTERFACE "$<$<BOOL:$<TARGET_PROPERTY:UNITY_BUILD>>:-Wno-subobject-linkage>")
endif()
# lld links our programs in a fifth of the processor time of the default linker.
if(CMAKE_SYSTEM_NAME STREQUAL "Linux")
    include(CheckLinkerFlag)
    check_linker_flag(CXX -fuse-ld=lld TALVO_LLD)
    if(TALVO_LLD)
        target_link_options(talvo_config INTERFACE -fuse-ld=lld)
    endif()
endif()
# A test program's own code (TALVO_TEST_O1; not the benchmarks) needs no more than -O1, the code it
# tests keeping the configuration's level: two fifths less compile time. -O1, not -O0, which would
# refuse the precompiled header (__OPTIMIZE__ differs).
target_compile_options(talvo_config INTERFACE
    "$<$<AND:$<BOOL:$<TARGET_PROPERTY:TALVO_TEST_O1>>,$<NOT:$<CONFIG:Debug>>>:-O1>")
if(NOT TALVO_DEBUG_INFO)
    target_compile_options(talvo_config INTERFACE -g0)
endif()
if(TALVO_ASSERTIONS)
    target_compile_definitions(talvo_config INTERFACE QT_FORCE_ASSERTS)
    target_compile_options(talvo_config INTERFACE -UNDEBUG)
endif()
if(TALVO_SANITIZE)
    set(TALVO_SANITIZE_FLAGS -fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer)
    target_compile_options(talvo_config INTERFACE ${TALVO_SANITIZE_FLAGS} $<$<CONFIG:Debug>:-O1>)
    target_link_options(talvo_config INTERFACE ${TALVO_SANITIZE_FLAGS})
endif()

# Adds the subfolders of the current folder that hold a CMakeLists.txt, in the given order.
function(talvo_add_subdirectories)
    foreach(dir IN LISTS ARGN)
        if(EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${dir}/CMakeLists.txt)
            add_subdirectory(${dir})
        endif()
    endforeach()
endfunction()
