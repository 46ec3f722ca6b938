# What makes a build short: a compiler cache, or else the heavy headers (Qt,
# GoogleTest, the standard library) compiled once per build tree; sources
# compiled a few to a unit; a faster linker.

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
        # precompiled header (the header's macros and time stamps). In depend
        # mode a missed compilation is not preprocessed a second time for its
        # hash: the compiler's own list of the headers it read is hashed.
        set(launcher ${CMAKE_COMMAND} -E env
            CCACHE_BASEDIR=${PROJECT_SOURCE_DIR}
            CCACHE_NOHASHDIR=1
            CCACHE_DEPEND=1
            CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime
            ${HOROMI_CCACHE_PROGRAM})
        set(CMAKE_C_COMPILER_LAUNCHER ${launcher})
        set(CMAKE_CXX_COMPILER_LAUNCHER ${launcher})
    endif()
endif()

# Unity builds: each target's sources are compiled a few at a time as one
# unit, so that the headers they share are read, and the inline functions and
# templates they use compiled, once per unit instead of once per file: with
# mold, the cold builds of the test command's four trees took about a third
# less processor time. Off unless asked for (the preset "fast" and the
# sanitizer build of the test command ask), since a compile error then names
# a generated unity_*.cxx beside the real file. An edit recompiles the unit of
# its file, at most HOROMI_UNITY_BATCH files.
option(HOROMI_UNITY_BUILD "Compile the sources of each target a few to a unit" OFF)
set(HOROMI_UNITY_BATCH 8 CACHE STRING "The most sources compiled as one unit")
if(HOROMI_UNITY_BUILD)
    set(CMAKE_UNITY_BUILD ON)
    set(CMAKE_UNITY_BUILD_BATCH_SIZE ${HOROMI_UNITY_BATCH})
    cmake_language(DEFER DIRECTORY ${PROJECT_SOURCE_DIR} CALL _horomi_unity_apart)
endif()

# What is compiled file by file all the same: the platform library where the
# checks of the source tree run (HoromiChecks.cmake), as the thread check
# reads its compile commands a file at a time. (Sources of one target share
# a unit: a name in an anonymous namespace is defined in one file only.)
set(HOROMI_UNITY_APART_TARGETS "")
if(BUILD_TESTING AND NOT HOROMI_SANITIZE)
    list(APPEND HOROMI_UNITY_APART_TARGETS horomi_platform)
endif()
function(_horomi_unity_apart)
    foreach(target IN LISTS HOROMI_UNITY_APART_TARGETS)
        if(TARGET ${target})
            set_target_properties(${target} PROPERTIES UNITY_BUILD OFF)
        endif()
    endforeach()
endfunction()

# Debian's mold links the test programs several times faster than the default
# linker. Used when asked for, it is installed and the compiler takes it;
# otherwise the default linker, silently.
option(HOROMI_MOLD "Link with mold when it is installed" OFF)
if(HOROMI_MOLD AND NOT MSVC)
    find_program(HOROMI_MOLD_PROGRAM mold)
    if(HOROMI_MOLD_PROGRAM)
        include(CheckLinkerFlag)
        check_linker_flag(CXX -fuse-ld=mold HOROMI_LINKER_MOLD)
        if(HOROMI_LINKER_MOLD)
            add_link_options(-fuse-ld=mold)
        endif()
    endif()
endif()

# horomi_precompile(TARGET SET): the test program's sources start from the
# precompiled headers of SET (HOROMI_PCH_<SET>). Each set is compiled once per
# build tree, by a small object library of its own that takes the flags and
# macros of the first target asking for it; the targets that share a set use
# the same Qt modules and GoogleTest or not. A target that only reuses a set
# does not pull another program into the build.
#
# Off unless asked for (-DHOROMI_PCH=ON), and no preset asks, as they compile
# through ccache: a cache hit on a source that uses a precompiled header
# still hashes that header, tens of megabytes, so a rebuild from the cache
# took 48 s with them and 16 s without; a build with nothing cached gains
# only about 6 % from them (143 s against 152 s).
option(HOROMI_PCH "Precompile the heavy headers of the Qt and test targets" OFF)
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
