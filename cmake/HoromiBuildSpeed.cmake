# What makes a rebuild short: a compiler cache, or else the heavy headers (Qt,
# GoogleTest, the standard library) compiled once per build tree.

# ccache, when it is installed, unless the caller gave a launcher of its own.
# The cache lives where ccache keeps it by default (~/.cache/ccache, or
# CCACHE_DIR), so that it outlives the build trees: a fresh build folder, or
# a second build tree with the same flags (the build without libcups next to
# the default one), reads back what was compiled before. Paths under the
# source tree are hashed relative to the build folder, and the build folder
# itself is left out of the hash, so trees at the same depth share entries.
# Off unless asked for (the presets and scripts/package.sh ask), so that a
# distribution's own package build, which may have no home folder to keep a
# cache in, compiles as it always does.
option(HOROMI_CCACHE "Compile through ccache when it is installed" OFF)
if(HOROMI_CCACHE AND NOT CMAKE_CXX_COMPILER_LAUNCHER)
    find_program(HOROMI_CCACHE_PROGRAM ccache)
    if(HOROMI_CCACHE_PROGRAM)
        # The settings that let ccache cache compilations that use a
        # precompiled header (the header's macros and time stamps).
        set(launcher ${CMAKE_COMMAND} -E env
            CCACHE_BASEDIR=${PROJECT_SOURCE_DIR}
            CCACHE_NOHASHDIR=1
            CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime
            ${HOROMI_CCACHE_PROGRAM})
        set(CMAKE_C_COMPILER_LAUNCHER ${launcher})
        set(CMAKE_CXX_COMPILER_LAUNCHER ${launcher})
    endif()
endif()

# horomi_precompile(TARGET SET): the test program's sources start from the
# precompiled headers of SET (HOROMI_PCH_<SET>). Each set is compiled once per
# build tree, by a small object library of its own that takes the flags and
# macros of the first target asking for it; the targets that share a set use
# the same Qt modules and GoogleTest or not. A target that only reuses a set
# does not pull another program into the build.
#
# Off by default when compiling through ccache: a cache hit on a source that
# uses a precompiled header still hashes that header, tens of megabytes, so a
# rebuild from the cache took 48 s with them and 16 s without; a build with
# nothing cached gains only about 6 % from them (143 s against 152 s).
if(HOROMI_CCACHE AND HOROMI_CCACHE_PROGRAM)
    set(_horomi_pch_default OFF)
else()
    set(_horomi_pch_default ON)
endif()
option(HOROMI_PCH "Precompile the heavy headers of the Qt and test targets" ${_horomi_pch_default})
set(_horomi_pch_std <algorithm> <atomic> <chrono> <functional> <map> <memory> <mutex>
    <optional> <string> <string_view> <thread> <utility> <vector>)
set(_horomi_pch_qt <QByteArray> <QImage> <QPageLayout> <QPainter> <QPrinter> <QString>)
set(_horomi_pch_qt_widgets ${_horomi_pch_qt} <QApplication> <QDialog> <QKeyEvent> <QLabel>
    <QLineEdit> <QMessageBox> <QPushButton> <QTimer> <QVBoxLayout> <QWidget>)
set(HOROMI_PCH_platform ${_horomi_pch_std} ${_horomi_pch_qt})
set(HOROMI_PCH_app ${_horomi_pch_std} ${_horomi_pch_qt_widgets})
set(HOROMI_PCH_app_tests ${_horomi_pch_std} ${_horomi_pch_qt_widgets} <gtest/gtest.h> <QTest>)
set(HOROMI_PCH_platform_tests ${_horomi_pch_std} ${_horomi_pch_qt} <gtest/gtest.h>)

function(horomi_precompile target set)
    if(NOT HOROMI_PCH)
        return()
    endif()
    set(owner horomi_pch_${set})
    if(NOT TARGET ${owner})
        set(source ${PROJECT_BINARY_DIR}/pch/${set}.cpp)
        file(CONFIGURE OUTPUT ${source} CONTENT "// the precompiled headers of ${set}\n")
        add_library(${owner} OBJECT ${source})
        get_target_property(libraries ${target} LINK_LIBRARIES)
        if(libraries)
            target_link_libraries(${owner} PRIVATE ${libraries})
        endif()
        horomi_warnings(${owner})
        target_precompile_headers(${owner} PRIVATE ${HOROMI_PCH_${set}})
    endif()
    target_precompile_headers(${target} REUSE_FROM ${owner})
endfunction()
