# Run by CTest in script mode; see CMakeLists.txt. Makes the Debian package of this build with
# `cpack -G DEB`, checks what it holds and what it depends on, unpacks it with dpkg -x into a
# throwaway root and runs the outside project against the unpacked /usr (InstallAndUse.cmake).
cmake_minimum_required(VERSION 3.25)

include(${CMAKE_CURRENT_LIST_DIR}/Run.cmake)

file(REMOVE_RECURSE ${WORK_DIR})
file(MAKE_DIRECTORY ${WORK_DIR})
run("cpack" ${CPACK} -G DEB --config ${VORLANE_BUILD_DIR}/CPackConfig.cmake -B ${WORK_DIR}/cpack)
file(GLOB debs ${WORK_DIR}/cpack/vorlane_*.deb)
list(LENGTH debs count)
if(NOT count EQUAL 1)
    message(FATAL_ERROR "cpack made ${count} packages named vorlane_*.deb: ${debs}")
endif()
message(STATUS "package: ${debs}")

run("dpkg-deb -f" dpkg-deb -f ${debs} Package Version Depends)
set(fields "${LAST_OUTPUT}")
message(STATUS "${fields}")
if(NOT fields MATCHES "Package: vorlane\n" OR NOT fields MATCHES "Version: ${VERSION}\n")
    message(FATAL_ERROR "the package is not vorlane ${VERSION}")
endif()
# The libraries it links, named by dpkg-shlibdeps; each one a Debian package (this machine has
# them all, having built it).
string(REGEX MATCH "Depends: [^\n]*" depends "${fields}")
set(needs libqt6widgets6 libqt6svg6 libpng16-16 libjpeg62-turbo)
if(QML_MODULE)
    list(APPEND needs libqt6quick6)
endif()
foreach(needed IN LISTS needs)
    if(NOT depends MATCHES "(: |, )${needed}( |,|$)")
        message(FATAL_ERROR "the package does not depend on ${needed}: ${depends}")
    endif()
endforeach()
string(REGEX REPLACE "^Depends: " "" depends "${depends}")
string(REGEX REPLACE " *\\([^)]*\\)" "" depends "${depends}")
string(REPLACE ", " ";" depends "${depends}")
foreach(name IN LISTS depends)
    execute_process(COMMAND dpkg-query -W -f=\${Status} ${name} OUTPUT_VARIABLE status ERROR_QUIET)
    if(NOT status STREQUAL "install ok installed")
        message(FATAL_ERROR "the package depends on ${name}, which is not a Debian package here")
    endif()
endforeach()

# Everything under /usr, in the installed Qt's own folders for the plugins.
run("dpkg-deb -c" dpkg-deb -c ${debs})
string(REGEX MATCHALL "\\./[^ \n]*" files "${LAST_OUTPUT}")
foreach(file IN LISTS files)
    if(NOT file MATCHES "^\\./usr/")
        message(FATAL_ERROR "the package puts ${file} outside /usr")
    endif()
endforeach()
set(libdir usr/${LIBDIR})
foreach(expected
        usr/bin/vorlane
        ${libdir}/libVorlane.so.${VERSION} ${libdir}/libVorlane.so.${VERSION_MAJOR} ${libdir}/libVorlane.so
        usr/include/Vorlane/Widget.h usr/include/Vorlane/PelkVorlane2.h usr/include/Vorlane/VorlaneExport.h
        ${libdir}/cmake/Vorlane/VorlaneConfig.cmake ${libdir}/pkgconfig/vorlane.pc
        usr/${DOCDIR}/LICENSE usr/${DOCDIR}/README.md usr/${DOCDIR}/USING.md usr/${DOCDIR}/CHANGELOG.md)
    if(NOT "./${expected}" IN_LIST files)
        message(FATAL_ERROR "the package lacks /${expected}")
    endif()
endforeach()
# The plugins, when this build made them, in the folders the installed Qt searches by itself.
set(plugins "")
if(DESIGNER_PLUGIN)
    list(APPEND plugins usr/${QT_PLUGINS_DIR}/designer/libvorlane_designer.so)
endif()
if(QML_MODULE)
    list(APPEND plugins usr/${QML_MODULE_DIR}/qmldir usr/${QML_MODULE_DIR}/libvorlane_quickplugin.so)
endif()
foreach(plugin IN LISTS plugins)
    if(NOT "./${plugin}" IN_LIST files)
        message(FATAL_ERROR "the package lacks /${plugin}")
    endif()
endforeach()
foreach(query QT_INSTALL_PLUGINS QT_INSTALL_QML)
    run("qtpaths --query ${query}" ${QTPATHS} --query ${query})
    string(STRIP "${LAST_OUTPUT}" qt_${query})
endforeach()
get_filename_component(qml_parent /usr/${QML_MODULE_DIR} DIRECTORY)
if(NOT qt_QT_INSTALL_PLUGINS STREQUAL "/usr/${QT_PLUGINS_DIR}" OR NOT qt_QT_INSTALL_QML STREQUAL qml_parent)
    message(FATAL_ERROR "the plugins go to /usr/${QT_PLUGINS_DIR} and ${qml_parent}, but Qt searches "
        "${qt_QT_INSTALL_PLUGINS} and ${qt_QT_INSTALL_QML}")
endif()

# Unpacked anywhere, it holds no path of the machine that built it.
set(root ${WORK_DIR}/root)
run("dpkg -x" dpkg -x ${debs} ${root})
file(GLOB_RECURSE texts ${root}/usr/*.cmake ${root}/usr/*.pc ${root}/usr/*.h ${root}/usr/*qmldir)
foreach(text IN LISTS texts)
    file(STRINGS ${text} hits REGEX "${VORLANE_BUILD_DIR}|${SOURCE_DIR}")
    if(hits)
        message(FATAL_ERROR "${text} names the build machine's folders: ${hits}")
    endif()
endforeach()

set(PREFIX ${root}/usr)
set(WORK_DIR ${WORK_DIR}/use)
include(${CMAKE_CURRENT_LIST_DIR}/InstallAndUse.cmake)
