# Settings of the build that the code reads through the generated header
# <velmora/BuildSettings.h>. Change them with -D on the cmake command line.
set(VELMORA_USB_VENDOR_ID "0x1D50" CACHE STRING "USB vendor id of the RE2 controller and zoom device")
set(VELMORA_USB_PRODUCT_ID "0x61A0" CACHE STRING "USB product id of the RE2 controller")
set(VELMORA_ZOOM_PRODUCT_ID "0x61A1" CACHE STRING "USB product id of the zoom-lens (VUV) device")

set(VELMORA_GENERATED_DIR ${CMAKE_BINARY_DIR}/generated)
configure_file(${CMAKE_CURRENT_LIST_DIR}/BuildSettings.h.in
               ${VELMORA_GENERATED_DIR}/velmora/BuildSettings.h @ONLY)

add_library(velmora_build_settings INTERFACE)
target_include_directories(velmora_build_settings INTERFACE ${VELMORA_GENERATED_DIR})
