# Settings of the build that the code reads through the generated header
# <velmora/BuildSettings.h>. Change them with -D on the cmake command line.
set(VELMORA_USB_VENDOR_ID "0x1D50" CACHE STRING "USB vendor id of the RE2 controller and zoom device")
set(VELMORA_USB_PRODUCT_ID "0x61A0" CACHE STRING "USB product id of the RE2 controller")
set(VELMORA_ZOOM_PRODUCT_ID "0x61A1" CACHE STRING "USB product id of the zoom-lens (VUV) device")

# Access passwords: SHA-256 (64 lowercase hex digits) of each password, never the password.
# The defaults are the development passwords documented in docs/passwords.md; a release build
# sets its own with -D (packaging refuses the defaults, see packaging/CMakeLists.txt).
include(${CMAKE_CURRENT_LIST_DIR}/DevelopmentPasswords.cmake)
set(VELMORA_ENGINEERING_PASSWORD_DIGEST "${VELMORA_DEVELOPMENT_ENGINEERING_PASSWORD_DIGEST}"
    CACHE STRING "SHA-256 hex digest of the engineering password")
set(VELMORA_UNSAFE_PASSWORD_DIGEST "${VELMORA_DEVELOPMENT_UNSAFE_PASSWORD_DIGEST}"
    CACHE STRING "SHA-256 hex digest of the unsafe-mode password")
# The 40 bytes (80 hex digits) that stand in for a package header while its digest is computed.
# Packages made with one value do not open in a tool built with another.
set(VELMORA_PACKAGE_DIGEST_BLOCK
    "017ff221622de3e78b0f4d219081b05981c976599ea37f5ff84e940982abd51063dfce42b2f61630"
    CACHE STRING "Firmware package digest replacement block, 80 hex digits")
foreach(digest VELMORA_ENGINEERING_PASSWORD_DIGEST VELMORA_UNSAFE_PASSWORD_DIGEST)
    string(LENGTH "${${digest}}" digest_length)
    if(NOT digest_length EQUAL 64 OR NOT "${${digest}}" MATCHES "^[0-9a-f]+$")
        message(FATAL_ERROR "${digest} must be 64 lowercase hex digits")
    endif()
endforeach()
string(LENGTH "${VELMORA_PACKAGE_DIGEST_BLOCK}" block_length)
if(NOT block_length EQUAL 80 OR NOT VELMORA_PACKAGE_DIGEST_BLOCK MATCHES "^[0-9a-fA-F]+$")
    message(FATAL_ERROR "VELMORA_PACKAGE_DIGEST_BLOCK must be 80 hex digits")
endif()
string(REGEX REPLACE "(..)" "0x\\1, " VELMORA_PACKAGE_DIGEST_BLOCK_BYTES
       "${VELMORA_PACKAGE_DIGEST_BLOCK}")

# The largest firmware package file the tools read; real packages are a few megabytes, so a
# larger file is refused from its header before it is read.
set(VELMORA_MAX_PACKAGE_BYTES "268435456" CACHE STRING "Largest firmware package file accepted, in bytes")
if(NOT VELMORA_MAX_PACKAGE_BYTES MATCHES "^[1-9][0-9]*$")
    message(FATAL_ERROR "VELMORA_MAX_PACKAGE_BYTES must be a positive number of bytes")
endif()

# Build number, source revision and branch shown by the About box.
set(VELMORA_BUILD_NUMBER "0" CACHE STRING "Build number shown in the About box")
execute_process(COMMAND git rev-parse --short=7 HEAD WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}
                OUTPUT_VARIABLE VELMORA_SOURCE_REVISION OUTPUT_STRIP_TRAILING_WHITESPACE
                ERROR_QUIET)
execute_process(COMMAND git rev-parse --abbrev-ref HEAD WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}
                OUTPUT_VARIABLE VELMORA_SOURCE_BRANCH OUTPUT_STRIP_TRAILING_WHITESPACE
                ERROR_QUIET)
if(NOT VELMORA_SOURCE_REVISION MATCHES "^[0-9a-f]+$")
    set(VELMORA_SOURCE_REVISION "0")
endif()
if(VELMORA_SOURCE_BRANCH STREQUAL "")
    set(VELMORA_SOURCE_BRANCH "unknown")
endif()

set(VELMORA_GENERATED_DIR ${CMAKE_BINARY_DIR}/generated)
configure_file(${CMAKE_CURRENT_LIST_DIR}/BuildSettings.h.in
               ${VELMORA_GENERATED_DIR}/velmora/BuildSettings.h @ONLY)

add_library(velmora_build_settings INTERFACE)
target_include_directories(velmora_build_settings INTERFACE ${VELMORA_GENERATED_DIR})
