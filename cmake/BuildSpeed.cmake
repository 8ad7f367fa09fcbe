# What makes the build fast (docs/testing.md, "Build time"):
# - ccache in front of the compiler when it is installed;
# - the fastest linker that is installed (mold, then lld), the compiler's own otherwise;
# - precompiled headers, one per kind of unit, each made once and shared by every target of its
#   kind (velmora_precompile_headers below, applied by velmora_share_precompiled_headers).

find_program(VELMORA_CCACHE ccache)
if(VELMORA_CCACHE AND NOT CMAKE_CXX_COMPILER_LAUNCHER)
    # The precompiled headers come in with -include, which ccache can cache given this sloppiness.
    set(CMAKE_CXX_COMPILER_LAUNCHER ${CMAKE_COMMAND} -E env
        CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime
        ${VELMORA_CCACHE})
endif()

set(VELMORA_LINKER "auto" CACHE STRING
    "Linker: auto (mold, then lld, then the compiler's default), mold, lld or default")
set_property(CACHE VELMORA_LINKER PROPERTY STRINGS auto mold lld default)
if(VELMORA_LINKER STREQUAL "auto")
    include(CheckLinkerFlag)
    foreach(linker mold lld)
        check_linker_flag(CXX "-fuse-ld=${linker}" VELMORA_LINKER_${linker}_WORKS)
        if(VELMORA_LINKER_${linker}_WORKS)
            add_link_options(-fuse-ld=${linker})
            message(STATUS "Linking with ${linker}")
            break()
        endif()
    endforeach()
elseif(NOT VELMORA_LINKER STREQUAL "default")
    add_link_options(-fuse-ld=${VELMORA_LINKER})
endif()

# The headers each kind of unit precompiles: the standard and Qt headers most of its units
# include. A header here is parsed once per build instead of once per unit.
set(VELMORA_PCH_CORE
    <algorithm> <array> <atomic> <chrono> <cmath> <cstddef> <cstdint> <functional> <memory>
    <mutex> <optional> <span> <string> <string_view> <thread> <utility> <vector>
    <QByteArray> <QDateTime> <QDir> <QFile> <QFileInfo> <QObject> <QString> <QStringList>
    <QTextStream> <QtEndian>)
set(VELMORA_PCH_WIDGETS ${VELMORA_PCH_CORE}
    <QCheckBox> <QComboBox> <QDialog> <QDialogButtonBox> <QGridLayout> <QGroupBox>
    <QHBoxLayout> <QLabel> <QLineEdit> <QMessageBox> <QPushButton> <QTimer> <QVBoxLayout>
    <QWidget>)
set(VELMORA_PCH_GTEST ${VELMORA_PCH_CORE} <QCoreApplication> <QTemporaryDir> <gtest/gtest.h>)
set(VELMORA_PCH_QTEST ${VELMORA_PCH_WIDGETS} <QApplication> <QTemporaryDir> <QTest>)

# velmora_precompile_headers(TARGET KIND)
# The first target of a kind (core, widgets, gtest, qtest) makes its precompiled header; every
# later one reuses it, which needs the same compile flags: the owner of each kind is therefore a
# target with the fewest definitions of its kind (clang refuses a header made with a definition
# the unit lacks). CMAKE_DISABLE_PRECOMPILE_HEADERS=ON builds without them.
function(velmora_precompile_headers target kind)
    string(TOUPPER "${kind}" upper)
    get_property(owner GLOBAL PROPERTY VELMORA_PCH_OWNER_${upper})
    if(owner)
        target_precompile_headers(${target} REUSE_FROM ${owner})
    else()
        target_precompile_headers(${target} PRIVATE ${VELMORA_PCH_${upper}})
        set_property(GLOBAL PROPERTY VELMORA_PCH_OWNER_${upper} ${target})
    endif()
endfunction()

# velmora_share_precompiled_headers(DIRECTORY)
# Gives each compiled target defined in DIRECTORY and below that has none yet the precompiled
# header of its kind: widgets for the targets that link QtWidgets themselves, core for the others.
# A target with DISABLE_PRECOMPILE_HEADERS set keeps to its own includes.
function(velmora_share_precompiled_headers dir)
    get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
    foreach(target IN LISTS targets)
        get_target_property(type ${target} TYPE)
        get_target_property(reuses ${target} PRECOMPILE_HEADERS_REUSE_FROM)
        get_target_property(owns ${target} PRECOMPILE_HEADERS)
        get_target_property(disabled ${target} DISABLE_PRECOMPILE_HEADERS)
        if(NOT type MATCHES "^(STATIC_LIBRARY|EXECUTABLE)$" OR reuses OR owns OR disabled)
            continue()
        endif()
        get_target_property(libraries ${target} LINK_LIBRARIES)
        if("Qt6::Widgets" IN_LIST libraries)
            velmora_precompile_headers(${target} widgets)
        else()
            velmora_precompile_headers(${target} core)
        endif()
    endforeach()
    get_property(subdirectories DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
    foreach(subdirectory IN LISTS subdirectories)
        velmora_share_precompiled_headers(${subdirectory})
    endforeach()
endfunction()
