# Which test programs a change can affect (scripts/test --changed). Every test carries its
# program's name as its ctest label; after the whole tree is defined, test-programs.tsv in the
# build folder lists, for each test program, every source file it is built from: its own and
# those of each library of ours that it links, directly or through another, and those of the
# programs it starts.

# velmora_test_program(NAME): marks an executable as a test program.
function(velmora_test_program name)
    set_target_properties(${name} PROPERTIES VELMORA_TEST_PROGRAM ON)
endfunction()

# The source files of target, of every velmora_* library it links, directly or not, and of the
# programs it depends on to run (add_dependencies), with theirs.
function(velmora_sources_linked target out)
    set(queue ${target})
    set(seen "")
    set(files "")
    while(queue)
        list(POP_FRONT queue current)
        if(current IN_LIST seen OR NOT TARGET ${current})
            continue()
        endif()
        list(APPEND seen ${current})
        get_target_property(type ${current} TYPE)
        if(type STREQUAL "INTERFACE_LIBRARY")
            get_target_property(libraries ${current} INTERFACE_LINK_LIBRARIES)
        else()
            get_target_property(libraries ${current} LINK_LIBRARIES)
            get_target_property(sources ${current} SOURCES)
            get_target_property(folder ${current} SOURCE_DIR)
            foreach(source IN LISTS sources)
                if(NOT source MATCHES "\\$<")
                    get_filename_component(source ${source} ABSOLUTE BASE_DIR ${folder})
                    list(APPEND files ${source})
                endif()
            endforeach()
        endif()
        string(REGEX MATCHALL "velmora_[A-Za-z0-9_]+" linked "${libraries}")
        list(APPEND queue ${linked})
        # The programs a test runs as processes (velmora-cli, velmora-sim) count as its own.
        get_target_property(runs ${current} MANUALLY_ADDED_DEPENDENCIES)
        if(runs)
            list(APPEND queue ${runs})
        endif()
    endwhile()
    set(${out} ${files} PARENT_SCOPE)
endfunction()

# velmora_write_test_programs(DIRECTORY): writes test-programs.tsv for the test programs defined
# in DIRECTORY and below ("program<TAB>source" lines).
function(velmora_write_test_programs dir)
    set(lines "")
    velmora_collect_test_programs(${dir} programs)
    foreach(program IN LISTS programs)
        velmora_sources_linked(${program} sources)
        foreach(source IN LISTS sources)
            string(APPEND lines "${program}\t${source}\n")
        endforeach()
    endforeach()
    file(WRITE ${CMAKE_BINARY_DIR}/test-programs.tsv "${lines}")
endfunction()

function(velmora_collect_test_programs dir out)
    set(found "")
    get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
    foreach(target IN LISTS targets)
        get_target_property(marked ${target} VELMORA_TEST_PROGRAM)
        if(marked)
            list(APPEND found ${target})
        endif()
    endforeach()
    get_property(subdirectories DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
    foreach(subdirectory IN LISTS subdirectories)
        velmora_collect_test_programs(${subdirectory} below)
        list(APPEND found ${below})
    endforeach()
    set(${out} ${found} PARENT_SCOPE)
endfunction()
