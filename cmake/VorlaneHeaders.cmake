# The public headers, and the <Vorlane/...> spelling for them inside the build tree.
#
# A program includes <Vorlane/Widget.h>, <Vorlane/PelkVorlane2.h>, <Vorlane/Version.h>, with only
# the folder above Vorlane/ on its include path, so its own <Types.h> or <Application.h> stays its
# own. Inside the build tree the same spelling works through small forwarding headers in
# <build>/include/Vorlane, so the examples and tests are written as a program outside would be.

set(VORLANE_PUBLIC_HEADERS
    component/PelkVorlane2.h
    component/PixelBuffer.h
    component/PixelWord.h
    component/MemoryBudget.h
    platform/Types.h
    platform/Exception.h
    platform/Color.h
    platform/Canvas.h
    platform/Graphic.h
    platform/Bitmap.h
    platform/RasterImage.h
    platform/Icon.h
    platform/Metafile.h
    platform/Picture.h
    platform/Component.h
    platform/Control.h
    platform/Cursor.h
    platform/SizeConstraints.h
    platform/GraphicControl.h
    platform/Form.h
    platform/Application.h
    platform/NonVisualComponent.h
    platform/Label.h
    platform/CheckBox.h
    platform/Edit.h
    platform/Button.h
    platform/ColorBox.h
    platform/Timer.h
    platform/PictureDialog.h
    platform/Conversion.h
    widget/Widget.h
    widget/PictureFile.h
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
list(APPEND VORLANE_PUBLIC_HEADERS ${VORLANE_BUILD_INCLUDEDIR}/Vorlane/Version.h)

target_include_directories(Vorlane PUBLIC $<BUILD_INTERFACE:${VORLANE_BUILD_INCLUDEDIR}>)
