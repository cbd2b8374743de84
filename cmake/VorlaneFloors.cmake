# The floors of the tree may only include what lies below them. Configure checks the two rules a
# compiler would not catch: the pixel core builds with the standard library only, and the
# platform's graphics never reach up into its controls.

# Fails configure when a source or header directly in folder includes a line matching regex.
function(vorlane_forbid_include_pattern folder regex why)
    file(GLOB_RECURSE files CONFIGURE_DEPENDS ${folder}/*.h ${folder}/*.cpp)
    foreach(file IN LISTS files)
        file(STRINGS ${file} hits REGEX "${regex}")
        if(hits)
            list(GET hits 0 first)
            message(FATAL_ERROR "${file}: ${why}, yet it has: ${first}")
        endif()
    endforeach()
endfunction()

# Fails configure when a file in folder includes a header that lives in upper.
function(vorlane_forbid_includes folder upper why)
    file(GLOB headers CONFIGURE_DEPENDS ${upper}/*.h)
    set(names "")
    foreach(header IN LISTS headers)
        get_filename_component(name ${header} NAME)
        string(REPLACE "." "\\." name ${name})
        list(APPEND names ${name})
    endforeach()
    if(names)
        list(JOIN names "|" alternatives)
        vorlane_forbid_include_pattern(${folder} "^[ \t]*#[ \t]*include[ \t]*[<\"](${alternatives})[>\"]" "${why}")
    endif()
endfunction()
