# Records a status of velmora-cli against the simulator and has tshark decode it with the
# dissector: every packet is named, every request's check word verifies with the connection
# value of the handshake in the same capture, and the status record is decoded.
cmake_policy(SET CMP0007 NEW) # keep the empty fields of a row
file(REMOVE_RECURSE ${WORK_DIR})
file(MAKE_DIRECTORY ${WORK_DIR})
set(capture ${WORK_DIR}/s.pcap)
execute_process(COMMAND ${CLI} --device sim --record ${capture} status
                RESULT_VARIABLE recorded OUTPUT_QUIET ERROR_VARIABLE recordErrors)
if(NOT recorded EQUAL 0)
    message(FATAL_ERROR "recording failed (${recorded}): ${recordErrors}")
endif()

execute_process(COMMAND ${TSHARK} -r ${capture} -X lua_script:${DISSECTOR} -Y velmora
                        -T fields -e velmora.command -e velmora.direction
                        -e velmora.check_word.ok -e velmora.status.machine_state
                RESULT_VARIABLE decoded OUTPUT_VARIABLE lines ERROR_VARIABLE errors)
if(NOT decoded EQUAL 0)
    message(FATAL_ERROR "tshark failed (${decoded}): ${errors}")
endif()
string(REGEX MATCHALL "[^\n]+" rows "${lines}")
set(requests 0)
foreach(row IN LISTS rows)
    string(REPLACE "\t" ";" fields "${row}")
    list(GET fields 0 command)
    list(GET fields 1 direction)
    list(GET fields 2 checkOk)
    if(NOT command MATCHES "^CMD_")
        message(FATAL_ERROR "a packet without a command name: ${row}")
    endif()
    if(direction STREQUAL "request")
        math(EXPR requests "${requests} + 1")
        if(NOT checkOk MATCHES "^(1|True)$")
            message(FATAL_ERROR "a check word that did not verify: ${row}")
        endif()
    endif()
endforeach()
# A boolean reads 1 or True, as tshark's version has it.
foreach(expected "CMD_CONNECT\trequest\t(1|True)" "CMD_READ_STATUS\treply\t\t4")
    if(NOT lines MATCHES "${expected}")
        message(FATAL_ERROR "no line \"${expected}\" in:\n${lines}")
    endif()
endforeach()
if(requests LESS 2)
    message(FATAL_ERROR "too few requests decoded:\n${lines}")
endif()
