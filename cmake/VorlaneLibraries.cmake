# The library's targets, before the folders that give them their sources.
#
# Every source of the library is compiled once, into vorlane_objects, with hidden visibility; the
# pixel core (vorlane_core, component/core) is compiled alike. Two libraries are linked from them:
#   Vorlane          the library a program links, installed: shared (libVorlane.so.<major>) or, with
#                    BUILD_SHARED_LIBS=OFF, static (libVorlane.a). A shared one exports only the
#                    names marked VORLANE_EXPORT: the documented faces and what their headers need.
#   vorlane_private  static, never installed: the same objects with every name reachable, for the
#                    demo, the command, the tests, the benchmarks and the fuzz targets, which use the
#                    toolkit under the control and the test seams (SetKernelThreadCount, ...).
# A program of this tree links one of the two, never both: each holds its own copy of every class.

include(GenerateExportHeader)

find_package(Qt6 6.4 REQUIRED COMPONENTS Core Gui Widgets Svg)
find_package(PNG REQUIRED)
find_package(JPEG REQUIRED)
find_package(ZLIB REQUIRED) # compressed SVG, inflated under the memory budget
find_package(Threads REQUIRED)

add_library(vorlane_objects OBJECT)
set_target_properties(vorlane_objects PROPERTIES AUTOMOC ON)
target_include_directories(vorlane_objects PUBLIC
    ${PROJECT_SOURCE_DIR}/platform/graphics
    ${PROJECT_SOURCE_DIR}/platform/controls
    ${PROJECT_SOURCE_DIR}/component)
target_link_libraries(vorlane_objects
    PUBLIC Qt6::Core Qt6::Gui Qt6::Widgets vorlane_core
    PRIVATE Qt6::Svg PNG::PNG JPEG::JPEG ZLIB::ZLIB)
# Programs may build with QT_NO_KEYWORDS; the library itself does, so no bare signals, slots
# or emit creep back into what it installs.
target_compile_definitions(vorlane_objects PRIVATE QT_NO_KEYWORDS)

add_library(Vorlane $<TARGET_OBJECTS:vorlane_objects> $<TARGET_OBJECTS:vorlane_core>)
add_library(Vorlane::Vorlane ALIAS Vorlane)
set_target_properties(Vorlane PROPERTIES VERSION ${PROJECT_VERSION} SOVERSION ${PROJECT_VERSION_MAJOR})
target_link_libraries(Vorlane
    PUBLIC Qt6::Core Qt6::Gui Qt6::Widgets
    PRIVATE Qt6::Svg PNG::PNG JPEG::JPEG ZLIB::ZLIB Threads::Threads)
# In the tree the library's users find its headers where the objects do.
target_include_directories(Vorlane PUBLIC
    $<BUILD_INTERFACE:$<TARGET_PROPERTY:vorlane_objects,INTERFACE_INCLUDE_DIRECTORIES>>)

# VORLANE_EXPORT, in the one generated header the others include (installed beside them), and
# what the code compiled into the library needs of it (vorlane_core links vorlane_export too).
set(VORLANE_EXPORT_HEADER ${PROJECT_BINARY_DIR}/export/VorlaneExport.h)
generate_export_header(Vorlane
    BASE_NAME Vorlane
    EXPORT_FILE_NAME ${VORLANE_EXPORT_HEADER})
add_library(vorlane_export INTERFACE)
target_include_directories(vorlane_export INTERFACE ${PROJECT_BINARY_DIR}/export)
target_link_libraries(vorlane_objects PUBLIC vorlane_export)
get_target_property(_vorlane_type Vorlane TYPE)
if(_vorlane_type STREQUAL STATIC_LIBRARY)
    set(VORLANE_STATIC ON)
    # The macro is empty: nothing is exported from, or imported out of, a DLL.
    target_compile_definitions(vorlane_export INTERFACE VORLANE_STATIC_DEFINE)
    target_compile_definitions(Vorlane INTERFACE VORLANE_STATIC_DEFINE)
else()
    set(VORLANE_STATIC OFF)
    # The objects are compiled for the shared library, though not as its own sources: they
    # export what it exports (vorlane_core says so too).
    target_compile_definitions(vorlane_objects PRIVATE Vorlane_EXPORTS)
endif()
unset(_vorlane_type)

add_library(vorlane_private STATIC)
target_link_libraries(vorlane_private PUBLIC vorlane_objects)
