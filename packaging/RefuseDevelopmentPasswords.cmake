# Read by cpack before it builds a package (CPACK_PROJECT_CONFIG_FILE): a package built with the
# published development password digests is refused unless it is declared a development package,
# either with -DVELMORA_DEVELOPMENT_PACKAGE=ON at configure time or for one run with
#   cpack -G DEB -D CPACK_VELMORA_DEVELOPMENT_PACKAGE=ON
# Also runs on its own (cmake -D... -P) with the same CPACK_VELMORA_* variables.
include(${CMAKE_CURRENT_LIST_DIR}/../cmake/DevelopmentPasswords.cmake)

if(CPACK_VELMORA_DEVELOPMENT_PACKAGE)
    return()
endif()
set(published "")
foreach(setting ENGINEERING UNSAFE)
    if(CPACK_VELMORA_${setting}_PASSWORD_DIGEST STREQUAL
       VELMORA_DEVELOPMENT_${setting}_PASSWORD_DIGEST)
        list(APPEND published VELMORA_${setting}_PASSWORD_DIGEST)
    endif()
endforeach()
if(published)
    list(JOIN published " and " names)
    message(FATAL_ERROR
            "Refusing to package: ${names} set to the development password digest, whose "
            "password is published in docs/passwords.md. Configure the build with your own "
            "digests (see docs/passwords.md), or declare a development package with "
            "-DVELMORA_DEVELOPMENT_PACKAGE=ON (or cpack -D CPACK_VELMORA_DEVELOPMENT_PACKAGE=ON).")
endif()
