# Pictures, colours and the canvas.
target_sources(Vorlane PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/Types.h
    ${CMAKE_CURRENT_LIST_DIR}/Exception.h
    ${CMAKE_CURRENT_LIST_DIR}/Color.h
    ${CMAKE_CURRENT_LIST_DIR}/Color.cpp
    ${CMAKE_CURRENT_LIST_DIR}/Canvas.h
    ${CMAKE_CURRENT_LIST_DIR}/Canvas.cpp
    ${CMAKE_CURRENT_LIST_DIR}/Graphic.h
    ${CMAKE_CURRENT_LIST_DIR}/Graphic.cpp
    ${CMAKE_CURRENT_LIST_DIR}/Bitmap.h
    ${CMAKE_CURRENT_LIST_DIR}/Bitmap.cpp
    ${CMAKE_CURRENT_LIST_DIR}/RasterImage.h
    ${CMAKE_CURRENT_LIST_DIR}/RasterImage.cpp
    ${CMAKE_CURRENT_LIST_DIR}/Icon.h
    ${CMAKE_CURRENT_LIST_DIR}/Icon.cpp
    ${CMAKE_CURRENT_LIST_DIR}/Metafile.h
    ${CMAKE_CURRENT_LIST_DIR}/Metafile.cpp
    ${CMAKE_CURRENT_LIST_DIR}/Picture.h
    ${CMAKE_CURRENT_LIST_DIR}/Picture.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ImageDecoder.h
    ${CMAKE_CURRENT_LIST_DIR}/ImageDecoder.cpp
    ${CMAKE_CURRENT_LIST_DIR}/PngDecoder.h
    ${CMAKE_CURRENT_LIST_DIR}/PngDecoder.cpp
    ${CMAKE_CURRENT_LIST_DIR}/JpegDecoder.h
    ${CMAKE_CURRENT_LIST_DIR}/JpegDecoder.cpp
)
