# run(what command...): runs the command and stops the script with its output when it fails;
# LAST_OUTPUT holds what it printed.
function(run what)
    execute_process(COMMAND ${ARGN} RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE err)
    if(NOT result EQUAL 0)
        message(FATAL_ERROR "${what} failed (${result}):\n${out}\n${err}")
    endif()
    message(STATUS "${what}: ok")
    set(LAST_OUTPUT "${out}" PARENT_SCOPE)
endfunction()
