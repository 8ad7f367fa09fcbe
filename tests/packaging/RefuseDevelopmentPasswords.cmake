# cpack refuses a package built with the published development password digests unless it is
# declared a development package.
# cmake -DSCRIPT=<packaging/RefuseDevelopmentPasswords.cmake> -DCPACK_CONFIG=<build>/CPackConfig.cmake
#       -DWORK_DIR=<scratch folder> -P RefuseDevelopmentPasswords.cmake
include(${CMAKE_CURRENT_LIST_DIR}/../../cmake/DevelopmentPasswords.cmake)
set(dev_engineering ${VELMORA_DEVELOPMENT_ENGINEERING_PASSWORD_DIGEST})
set(dev_unsafe ${VELMORA_DEVELOPMENT_UNSAFE_PASSWORD_DIGEST})
set(own "2c26b46b68ffc68ff99b453c1d30413413422d706483bfa0f98a5e886266e7ae")

# case: label | engineering digest | unsafe digest | development package | expected refusal text
set(cases
    "both published|${dev_engineering}|${dev_unsafe}|OFF|Refusing to package: VELMORA_ENGINEERING_PASSWORD_DIGEST and VELMORA_UNSAFE_PASSWORD_DIGEST set to the development password digest"
    "unsafe published|${own}|${dev_unsafe}|OFF|Refusing to package: VELMORA_UNSAFE_PASSWORD_DIGEST set to"
    "engineering published|${dev_engineering}|${own}|OFF|Refusing to package: VELMORA_ENGINEERING_PASSWORD_DIGEST set to"
    "declared development|${dev_engineering}|${dev_unsafe}|ON|"
    "own digests|${own}|${own}|OFF|")
set(failures "")
foreach(case IN LISTS cases)
    string(REPLACE "|" ";" fields "${case}")
    list(GET fields 0 label)
    list(GET fields 1 engineering)
    list(GET fields 2 unsafe)
    list(GET fields 3 development)
    list(LENGTH fields count)
    set(expected "")
    if(count GREATER 4)
        list(GET fields 4 expected)
    endif()
    execute_process(COMMAND ${CMAKE_COMMAND} -DCPACK_VELMORA_ENGINEERING_PASSWORD_DIGEST=${engineering}
                            -DCPACK_VELMORA_UNSAFE_PASSWORD_DIGEST=${unsafe}
                            -DCPACK_VELMORA_DEVELOPMENT_PACKAGE=${development} -P ${SCRIPT}
                    RESULT_VARIABLE result ERROR_VARIABLE message OUTPUT_QUIET)
    string(REGEX REPLACE "[ \t\r\n]+" " " message "${message}")
    if(expected STREQUAL "" AND NOT result EQUAL 0)
        list(APPEND failures "${label}: refused: ${message}")
    elseif(NOT expected STREQUAL "" AND (result EQUAL 0 OR NOT message MATCHES "${expected}"))
        list(APPEND failures "${label}: expected a refusal naming \"${expected}\", got ${result}: ${message}")
    endif()
endforeach()

# The build's own package configuration runs the check before anything is installed: with the
# development digests and no declaration, cpack fails at once with the reason.
execute_process(COMMAND ${CMAKE_CPACK_COMMAND} --config ${CPACK_CONFIG} -G DEB -B ${WORK_DIR}
                        -D CPACK_VELMORA_DEVELOPMENT_PACKAGE=OFF
                        -D CPACK_VELMORA_ENGINEERING_PASSWORD_DIGEST=${dev_engineering}
                RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE message)
string(REGEX REPLACE "[ \t\r\n]+" " " message "${output} ${message}")
if(result EQUAL 0 OR NOT message MATCHES "Refusing to package: VELMORA_ENGINEERING_PASSWORD_DIGEST")
    list(APPEND failures "cpack: expected a refusal, got ${result}: ${message}")
endif()
file(GLOB packages ${WORK_DIR}/*.deb)
if(packages)
    list(APPEND failures "cpack wrote ${packages} although it refused")
endif()

if(failures)
    list(JOIN failures "\n" text)
    message(FATAL_ERROR "${text}")
endif()
