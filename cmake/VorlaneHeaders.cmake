# The public headers, and the <Vorlane/...> spelling for them inside the build tree.
#
# A program includes <Vorlane/Widget.h>, <Vorlane/PelkVorlane2.h>, <Vorlane/Version.h>, with only
# the folder above Vorlane/ on its include path, so its own <Types.h> or <Application.h> stays its
# own. Inside the build tree the same spelling works through small forwarding headers in
# <build>/include/Vorlane, so the examples and tests are written as a program outside would be.

# Only what the documented faces reach: the two widgets' headers and the version, the control's
# header and what it includes, the errors LoadFromFile raises and the TBitmap a picture made in code
# goes in through. The rest of the toolkit (forms, buttons, the application, ...) is the demo's
# and the tests', used from the tree.
set(VORLANE_PUBLIC_HEADERS
    widget/Widget.h
    widget/PictureFile.h
    component/PelkVorlane2.h
    component/engine/TurnEngine.h
    component/core/PixelBuffer.h
    component/core/PixelWord.h
    component/core/TapBlend.h
    component/core/MemoryBudget.h
    platform/graphics/Types.h
    platform/graphics/Color.h
    platform/graphics/Graphic.h
    platform/graphics/Picture.h
    platform/graphics/Exception.h
    platform/graphics/Bitmap.h
    platform/graphics/Canvas.h
    platform/controls/Component.h
    platform/controls/Control.h
    platform/controls/Cursor.h
    platform/controls/SizeConstraints.h
    platform/controls/GraphicControl.h
)
list(TRANSFORM VORLANE_PUBLIC_HEADERS PREPEND ${PROJECT_SOURCE_DIR}/)

set(VORLANE_BUILD_INCLUDEDIR ${PROJECT_BINARY_DIR}/include)
foreach(header IN LISTS VORLANE_PUBLIC_HEADERS)
    get_filename_component(name ${header} NAME)
    set(forward ${VORLANE_BUILD_INCLUDEDIR}/Vorlane/${name})
    set(text "#include \"${header}\"\n")
    # Rewritten only when it changes, so a new configure rebuilds nothing.
    if(EXISTS ${forward})
        file(READ ${forward} old)
    else()
        set(old "")
    endif()
    if(NOT old STREQUAL text)
        file(WRITE ${forward} "${text}")
    endif()
endforeach()

configure_file(${CMAKE_CURRENT_LIST_DIR}/Version.h.in ${VORLANE_BUILD_INCLUDEDIR}/Vorlane/Version.h @ONLY)
list(APPEND VORLANE_PUBLIC_HEADERS ${VORLANE_BUILD_INCLUDEDIR}/Vorlane/Version.h ${VORLANE_EXPORT_HEADER})

target_include_directories(vorlane_objects PUBLIC ${VORLANE_BUILD_INCLUDEDIR})
