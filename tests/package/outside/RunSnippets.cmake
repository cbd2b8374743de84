# Runs each snippet program of the guide (PROGRAMS, '|'-separated) twice: with a picture given on
# its command line, and with none in a folder that has no picture.png, so it meets a missing
# picture. A program of the guide shows a window until it is closed: one that still runs after a
# while has held up; one that ends by itself must end well. A crash or an uncaught exception
# (an abort) fails the build.
cmake_minimum_required(VERSION 3.25)

string(REPLACE "|" ";" programs "${PROGRAMS}")
file(REMOVE_RECURSE ${WORK_DIR})
file(MAKE_DIRECTORY ${WORK_DIR}/with ${WORK_DIR}/without)
set(picture ${WORK_DIR}/with/turned.svg)
file(WRITE ${picture} "<svg xmlns='http://www.w3.org/2000/svg' width='40' height='30'>"
                      "<rect x='2' y='2' width='36' height='26' fill='#c03'/></svg>\n")
set(ENV{QT_QPA_PLATFORM} offscreen)
# How long a program that shows a window is given before it counts as held up: a sanitized
# build (scripts/sanitize sets ASAN_OPTIONS) takes seconds just to start.
set(seconds 2)
if(DEFINED ENV{ASAN_OPTIONS})
    set(seconds 10)
endif()
foreach(program IN LISTS programs)
    get_filename_component(name ${program} NAME)
    foreach(run with without)
        if(run STREQUAL "with")
            set(args ${picture})
        else()
            set(args "")
        endif()
        execute_process(COMMAND ${program} ${args}
                        WORKING_DIRECTORY ${WORK_DIR}/${run}
                        TIMEOUT ${seconds}
                        RESULT_VARIABLE result
                        OUTPUT_VARIABLE out
                        ERROR_VARIABLE err)
        if(NOT (result STREQUAL "0" OR result MATCHES "timeout"))
            message(FATAL_ERROR "${name} ${run} its picture: ${result}\n${out}${err}")
        endif()
        # Without it, a complete program says which picture it could not read.
        if(run STREQUAL "without" AND name MATCHES "^program-" AND NOT err MATCHES "picture.png")
            message(FATAL_ERROR "${name} without its picture says nothing of it:\n${err}")
        endif()
        message(STATUS "${name} ${run} its picture: ${result}")
    endforeach()
endforeach()
