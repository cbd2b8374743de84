# Draws the demo's pictures again and compares them with the committed ones, byte for byte.
# Run by CTest: cmake -DGENERATOR=<MakeArtwork> -DSOURCE_DIR=<demo> -DWORK_DIR=<dir> -P CheckArtwork.cmake
foreach(var GENERATOR SOURCE_DIR WORK_DIR)
    if(NOT DEFINED ${var})
        message(FATAL_ERROR "CheckArtwork.cmake needs -D${var}=...")
    endif()
endforeach()
file(MAKE_DIRECTORY ${WORK_DIR})
execute_process(COMMAND ${GENERATOR} ${WORK_DIR}/VorlaneIcon.ico ${WORK_DIR}/VorlaneLogo.bmp
                RESULT_VARIABLE result)
if(NOT result EQUAL 0)
    message(FATAL_ERROR "the artwork generator failed: ${result}")
endif()
foreach(picture VorlaneIcon.ico VorlaneLogo.bmp)
    execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${WORK_DIR}/${picture}
                            ${SOURCE_DIR}/resources/${picture}
                    RESULT_VARIABLE differs)
    if(NOT differs EQUAL 0)
        message(FATAL_ERROR "${picture} drawn now differs from demo/resources/${picture}")
    endif()
endforeach()
