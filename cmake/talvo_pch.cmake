# Two precompiled headers for the whole tree, each built once: talvo_pch for our libraries and
# talvo_pch_tests, with QtTest, for the test programs. Targets take them with talvo_pch() and
# talvo_add_test(). GCC refuses a precompiled header whose flags or macros differ from the target's
# (CMake passes -Winvalid-pch, an error in CI): every target compiles with talvo_config, and every test
# links the same Qt modules. Only third-party headers that most files read: every compilation loads
# the whole header, so the widgets, the network and the JSON library (read by a minority of files)
# are included where they are used.
set(TALVO_PCH_ENTETES
    <algorithm> <chrono> <cmath> <coroutine> <exception> <functional> <limits> <map> <memory>
    <optional> <stdexcept> <string> <utility> <variant> <vector>
    <QtCore/QByteArray> <QtCore/QCoreApplication> <QtCore/QDate> <QtCore/QDateTime> <QtCore/QDebug>
    <QtCore/QDir> <QtCore/QElapsedTimer> <QtCore/QFile> <QtCore/QHash> <QtCore/QList> <QtCore/QObject>
    <QtCore/QPointer> <QtCore/QRegularExpression> <QtCore/QSet> <QtCore/QStandardPaths> <QtCore/QString>
    <QtCore/QStringList> <QtCore/QTimer> <QtCore/QUrl> <QtCore/QVariant>
    <qcoro/qcorotask.h>)

# GCC also refuses a header built with a macro that the target lacks: the libraries' header takes the
# include folders of the modules it reads, but the macros of Qt Core only, which every target has.
add_library(talvo_pch STATIC ${PROJECT_SOURCE_DIR}/cmake/entetes_precompilees.cpp)
target_link_libraries(talvo_pch PRIVATE talvo_config Qt6::Core)
target_include_directories(talvo_pch SYSTEM PRIVATE $<TARGET_PROPERTY:QCoro6::Core,INTERFACE_INCLUDE_DIRECTORIES>)
target_precompile_headers(talvo_pch PRIVATE ${TALVO_PCH_ENTETES})

# What every test compiles and links with. QtTest's headers test QT_WIDGETS_LIB, QT_GUI_LIB and
# QT_NETWORK_LIB, hence the same modules for all; its per-folder QT_TESTCASE_* paths are dropped.
add_library(talvo_tests_qt INTERFACE)
target_link_libraries(talvo_tests_qt INTERFACE Qt6::Widgets Qt6::Network Qt6::Test)
target_compile_options(talvo_tests_qt INTERFACE -UQT_TESTCASE_BUILDDIR -UQT_TESTCASE_SOURCEDIR)

add_library(talvo_pch_tests OBJECT ${PROJECT_SOURCE_DIR}/cmake/entetes_precompilees.cpp)
set_target_properties(talvo_pch_tests PROPERTIES TALVO_PROGRAMME_TEST ON TALVO_TEST_O1 ON)
target_link_libraries(talvo_pch_tests PRIVATE talvo_config talvo_tests_qt QCoro6::Core)
target_precompile_headers(talvo_pch_tests PRIVATE ${TALVO_PCH_ENTETES} <QtTest/QTest> <QtTest/QSignalSpy>
    <QtCore/QTemporaryDir>)

# The precompiled header of pch (talvo_pch or talvo_pch_tests) for a target of ours. The header is none
# of moc's business: it declares no class of ours, and moc would read all it includes once a target.
function(talvo_reutiliser_pch target pch)
    target_precompile_headers(${target} REUSE_FROM ${pch})
    set_source_files_properties(${PROJECT_BINARY_DIR}/CMakeFiles/${pch}.dir/cmake_pch.hxx
        TARGET_DIRECTORY ${target} PROPERTIES SKIP_AUTOMOC ON)
endfunction()

# The libraries' precompiled header for a library target of ours.
function(talvo_pch target)
    talvo_reutiliser_pch(${target} talvo_pch)
endfunction()
