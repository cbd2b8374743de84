# Installs the library, its public headers, a CMake package and a pkg-config file, so that
# another project can write
#     find_package(Vorlane REQUIRED)
#     target_link_libraries(app PRIVATE Vorlane::Vorlane)
# and include <Vorlane/Widget.h> or <Vorlane/PelkVorlane2.h>.
#
# Layout under the prefix:
#   lib/libVorlane.so*                      the control, the platform and the pixel core in one library
#                                           (libVorlane.a with BUILD_SHARED_LIBS=OFF)
#   include/Vorlane/*.h                     Widget.h, PelkVorlane2.h, Version.h and what they reach
#                                           (cmake/VorlaneHeaders.cmake), VorlaneExport.h
#   lib/cmake/Vorlane/                      VorlaneConfig.cmake, its version file and the targets
#   lib/pkgconfig/vorlane.pc
#   bin/vorlane                             the command-line renderer
#   share/doc/Vorlane/                      LICENSE (MIT), README.md, USING.md, CHANGELOG.md, pictures
#   <Qt's plugin folder>/designer/          the Designer plugin (designer/CMakeLists.txt)
#   <Qt's QML folder>/Vorlane/              the QML module (quick/CMakeLists.txt)
# The headers include each other by their bare names, so they sit in one folder; a program has only
# include/ on its path and writes <Vorlane/Widget.h> (uic writes "Vorlane/Widget.h" for a form made
# with the Designer plugin).

include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

set(VORLANE_INSTALL_CMAKEDIR ${CMAKE_INSTALL_LIBDIR}/cmake/Vorlane)
set(VORLANE_INSTALL_HEADERDIR ${CMAKE_INSTALL_INCLUDEDIR}/Vorlane)

# The installed headers compile as C++17, the least Qt 6 asks of a program.
target_compile_features(Vorlane INTERFACE cxx_std_17)
# Only the folder above Vorlane/: the headers are included as <Vorlane/...>, and include each other
# by the names beside them.
target_include_directories(Vorlane INTERFACE $<INSTALL_INTERFACE:${CMAKE_INSTALL_INCLUDEDIR}>)

# The public headers (VORLANE_PUBLIC_HEADERS) are listed in VorlaneHeaders.cmake.

install(TARGETS Vorlane EXPORT VorlaneTargets
    LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT Runtime NAMELINK_COMPONENT Development
    RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT Runtime)
install(FILES ${VORLANE_PUBLIC_HEADERS} DESTINATION ${VORLANE_INSTALL_HEADERDIR} COMPONENT Development)

install(EXPORT VorlaneTargets
    NAMESPACE Vorlane::
    DESTINATION ${VORLANE_INSTALL_CMAKEDIR}
    COMPONENT Development)
configure_package_config_file(
    ${CMAKE_CURRENT_LIST_DIR}/VorlaneConfig.cmake.in
    ${CMAKE_CURRENT_BINARY_DIR}/VorlaneConfig.cmake
    INSTALL_DESTINATION ${VORLANE_INSTALL_CMAKEDIR})
write_basic_package_version_file(
    ${CMAKE_CURRENT_BINARY_DIR}/VorlaneConfigVersion.cmake
    VERSION ${PROJECT_VERSION}
    COMPATIBILITY SameMajorVersion)
install(FILES
    ${CMAKE_CURRENT_BINARY_DIR}/VorlaneConfig.cmake
    ${CMAKE_CURRENT_BINARY_DIR}/VorlaneConfigVersion.cmake
    DESTINATION ${VORLANE_INSTALL_CMAKEDIR}
    COMPONENT Development)

# The .pc file finds the prefix from its own place, so the package can be installed under any
# --prefix at install time and still be found where it lies.
set(VORLANE_INSTALL_PKGCONFIGDIR ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
file(RELATIVE_PATH VORLANE_PC_TO_PREFIX /prefix/${VORLANE_INSTALL_PKGCONFIGDIR} /prefix)
string(REGEX REPLACE "/$" "" VORLANE_PC_TO_PREFIX "${VORLANE_PC_TO_PREFIX}")
# A static libVorlane.a is all the package has, so what it links goes in Requires and Libs, not
# their .private forms: a plain pkg-config --libs links a program.
if(VORLANE_STATIC)
    set(VORLANE_PC_STATIC_REQUIRES " Qt6Svg >= 6.4 libpng libjpeg zlib")
    set(VORLANE_PC_STATIC_CFLAGS " -DVORLANE_STATIC_DEFINE")
    set(VORLANE_PC_STATIC_LIBS " -pthread")
endif()
configure_file(${CMAKE_CURRENT_LIST_DIR}/vorlane.pc.in ${CMAKE_CURRENT_BINARY_DIR}/vorlane.pc @ONLY)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/vorlane.pc
    DESTINATION ${VORLANE_INSTALL_PKGCONFIGDIR}
    COMPONENT Development)

# The licence travels with the documentation, so a program that ships the library ships both.
# The guide lies flat there with the pictures it shows, so the README's links into docs/ are
# written for that folder.
file(READ ${PROJECT_SOURCE_DIR}/README.md _vorlane_readme)
string(REPLACE "](docs/" "](" _vorlane_readme "${_vorlane_readme}")
file(WRITE ${CMAKE_CURRENT_BINARY_DIR}/doc/README.md "${_vorlane_readme}")
file(GLOB _vorlane_doc_pictures ${PROJECT_SOURCE_DIR}/docs/*.png)
install(FILES ${PROJECT_SOURCE_DIR}/LICENSE ${CMAKE_CURRENT_BINARY_DIR}/doc/README.md
    ${PROJECT_SOURCE_DIR}/docs/USING.md ${PROJECT_SOURCE_DIR}/CHANGELOG.md ${_vorlane_doc_pictures}
    DESTINATION ${CMAKE_INSTALL_DOCDIR}
    COMPONENT Development)

# The vorlane command, in bin/; it holds the library's code itself (vorlane_private).
if(TARGET vorlane)
    install(TARGETS vorlane RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT Runtime)
endif()
