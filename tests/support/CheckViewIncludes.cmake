# Holds the rule for every view: nothing under src/app/views includes the link's command builders
# or the parameter block requests, or calls a command builder or a record decoder. Views get
# typed records from the controller model and send through their presenter's command port.
#   cmake -DVIEWS_DIR=<src/app/views> -P CheckViewIncludes.cmake
if(NOT VIEWS_DIR OR NOT IS_DIRECTORY "${VIEWS_DIR}")
    message(FATAL_ERROR "VIEWS_DIR must name the views folder")
endif()

set(forbidden_patterns
    "#include[ \t]*[\"<]link/Command[A-Za-z]*\\.h[\">]"
    "#include[ \t]*[\"<]link/PacketExchange\\.h[\">]"
    "#include[ \t]*[\"<]config/ParameterCommands\\.h[\">]"
    "#include[ \t]*[\"<]firmware/InstalledVersionsReader\\.h[\">]"
    "CMD_[A-Z0-9_]+[ \t]*\\("
    "Decode[A-Za-z0-9_]*[ \t]*\\("
)

file(GLOB_RECURSE view_files "${VIEWS_DIR}/*.h" "${VIEWS_DIR}/*.cpp")
set(offences "")
foreach(path IN LISTS view_files)
    file(STRINGS "${path}" lines)
    set(number 0)
    foreach(line IN LISTS lines)
        math(EXPR number "${number} + 1")
        foreach(pattern IN LISTS forbidden_patterns)
            if(line MATCHES "${pattern}")
                string(APPEND offences "\n  ${path}:${number}: ${line}")
            endif()
        endforeach()
    endforeach()
endforeach()

if(offences)
    message(FATAL_ERROR "Views must not build commands or decode records:${offences}")
endif()
list(LENGTH view_files count)
message(STATUS "${count} view files checked")
