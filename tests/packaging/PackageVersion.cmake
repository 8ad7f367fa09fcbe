# The Debian package carries the version the programs report: both come from project(VERSION).
# cmake -DCPACK_CONFIG=<build>/CPackConfig.cmake -DCLI=<velmora-cli> -P PackageVersion.cmake
include(${CPACK_CONFIG})
execute_process(COMMAND ${CLI} --version OUTPUT_VARIABLE reported OUTPUT_STRIP_TRAILING_WHITESPACE
                RESULT_VARIABLE result)
if(NOT result EQUAL 0)
    message(FATAL_ERROR "velmora-cli --version failed: ${result}")
endif()
if(NOT reported STREQUAL "velmora-cli ${CPACK_PACKAGE_VERSION}")
    message(FATAL_ERROR "package version ${CPACK_PACKAGE_VERSION}, programs say \"${reported}\"")
endif()
