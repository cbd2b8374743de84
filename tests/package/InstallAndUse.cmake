# Run by CTest in script mode; see CMakeLists.txt. STATIC_LIBRARY: the build made libVorlane.a.
# Also run on an unpacked Debian package (DebianPackage.cmake).
cmake_minimum_required(VERSION 3.25)

include(${CMAKE_CURRENT_LIST_DIR}/Run.cmake)

file(REMOVE_RECURSE ${WORK_DIR})
file(MAKE_DIRECTORY ${WORK_DIR})
# PREFIX: an install made already (an unpacked package); otherwise this build is installed here.
if(DEFINED PREFIX)
    set(prefix ${PREFIX})
else()
    set(prefix ${WORK_DIR}/prefix)
    run("install into ${prefix}" ${CMAKE_COMMAND} --install ${VORLANE_BUILD_DIR} --prefix ${prefix})
endif()

# What a user of the package finds there.
foreach(expected
        include/Vorlane/PelkVorlane2.h
        include/Vorlane/Control.h
        include/Vorlane/PixelBuffer.h
        include/Vorlane/Widget.h
        include/Vorlane/PictureFile.h
        include/Vorlane/Version.h
        include/Vorlane/VorlaneExport.h
        share/doc/Vorlane/LICENSE)
    if(NOT EXISTS ${prefix}/${expected})
        message(FATAL_ERROR "the install lacks ${expected}")
    endif()
endforeach()
# The toolkit under the control stays in the tree: nothing documented needs it.
foreach(private Form.h Application.h Button.h Edit.h Label.h Timer.h BufferImage.h AllocationFailureHook.h)
    if(EXISTS ${prefix}/include/Vorlane/${private})
        message(FATAL_ERROR "the install has the private header ${private}")
    endif()
endforeach()
# The kind of library the build made: the install holds that one alone.
if(STATIC_LIBRARY)
    set(library_name libVorlane.a)
    set(other_name libVorlane.so)
else()
    set(library_name libVorlane.so)
    set(other_name libVorlane.a)
endif()
file(GLOB_RECURSE libraries ${prefix}/lib*/${library_name})
file(GLOB_RECURSE others ${prefix}/lib*/${other_name}*)
if(others)
    message(FATAL_ERROR "a ${library_name} build installed ${others}")
endif()
file(GLOB_RECURSE configs ${prefix}/lib*/cmake/Vorlane/VorlaneConfig.cmake)
file(GLOB_RECURSE pcfiles ${prefix}/lib*/pkgconfig/vorlane.pc)
file(GLOB_RECURSE core ${prefix}/*vorlane_core*)
if(NOT libraries OR NOT configs OR NOT pcfiles)
    message(FATAL_ERROR "the install lacks the library, the CMake package or the .pc file")
endif()
if(core)
    message(FATAL_ERROR "the pixel core is inside libVorlane and must not be installed: ${core}")
endif()

# find_package from the prefix alone: no package registry, no other prefix.
set(outside ${WORK_DIR}/outside)
run("configure the outside project" ${CMAKE_COMMAND} -S ${OUTSIDE_SOURCE_DIR} -B ${outside} -G ${GENERATOR}
    -DCMAKE_PREFIX_PATH=${prefix}
    -DCMAKE_FIND_USE_PACKAGE_REGISTRY=OFF
    -DCMAKE_FIND_USE_SYSTEM_PACKAGE_REGISTRY=OFF
    -DVORLANE_EXPECTED_PREFIX=${prefix}
    -DCMAKE_CXX_COMPILER=${CXX_COMPILER}
    "-DCMAKE_CXX_FLAGS=${CXX_FLAGS}"
    "-DCMAKE_EXE_LINKER_FLAGS=${EXE_LINKER_FLAGS}"
    -DCMAKE_BUILD_TYPE=${BUILD_TYPE})
run("build the outside project" ${CMAKE_COMMAND} --build ${outside})
# bin/vorlane, in a build with the command.
if(WITH_COMMAND)
    run("the installed command" ${prefix}/bin/vorlane --version)
endif()
# With the Designer plugin built, it lies in the prefix's Qt plugin folder, laid out as Qt's own,
# and the program loads it.
file(GLOB_RECURSE plugins ${prefix}/libvorlane_designer.so)
message(STATUS "Designer plugin: ${plugins}")
if(plugins AND NOT plugins STREQUAL "${prefix}/${QT_PLUGINS_DIR}/designer/libvorlane_designer.so")
    message(FATAL_ERROR "the Designer plugin is not in ${prefix}/${QT_PLUGINS_DIR}/designer: ${plugins}")
endif()
run("run the outside program" ${outside}/outside ${plugins})
message(STATUS "${LAST_OUTPUT}")

# The same program through pkg-config, linked by hand.
list(GET pcfiles 0 pcfile)
get_filename_component(pcdir ${pcfile} DIRECTORY)
find_program(PKG_CONFIG pkg-config REQUIRED)
set(ENV{PKG_CONFIG_PATH} ${pcdir})
set(pc_modules vorlane)
execute_process(COMMAND ${PKG_CONFIG} --exists Qt6UiPlugin RESULT_VARIABLE no_uiplugin)
if(no_uiplugin EQUAL 0)
    list(APPEND pc_modules Qt6UiPlugin)
endif()
run("pkg-config" ${PKG_CONFIG} --cflags --libs ${pc_modules})
string(STRIP "${LAST_OUTPUT}" flags)
separate_arguments(flags UNIX_COMMAND "${flags}")
separate_arguments(cxx_flags UNIX_COMMAND "${CXX_FLAGS}")
separate_arguments(linker_flags UNIX_COMMAND "${EXE_LINKER_FLAGS}")
list(GET libraries 0 library)
get_filename_component(libdir ${library} DIRECTORY)
# The .pc gives no -std: Qt 6 asks for C++17 or later, and the program says which.
run("build with pkg-config" ${CXX_COMPILER} ${cxx_flags} -std=c++17 -DQT_NO_KEYWORDS -fPIC
    -I${OUTSIDE_SOURCE_DIR} ${OUTSIDE_SOURCE_DIR}/Application.cpp ${OUTSIDE_SOURCE_DIR}/ControlCheck.cpp
    -o ${WORK_DIR}/outside-pc ${flags} ${linker_flags} -Wl,-rpath,${libdir})
run("run the pkg-config program" ${WORK_DIR}/outside-pc ${plugins})

# With the QML module built, an application outside the tree finds it through the import path
# alone: the QML example, built on its own, shows its picture.
if(QML_MODULE_DIR AND EXISTS ${prefix}/${QML_MODULE_DIR}/qmldir)
    set(quick ${WORK_DIR}/quick)
    run("configure the QML example" ${CMAKE_COMMAND} -S ${QUICK_EXAMPLE_DIR} -B ${quick} -G ${GENERATOR}
        -DCMAKE_CXX_COMPILER=${CXX_COMPILER}
        "-DCMAKE_CXX_FLAGS=${CXX_FLAGS}"
        "-DCMAKE_EXE_LINKER_FLAGS=${EXE_LINKER_FLAGS}"
        -DCMAKE_BUILD_TYPE=${BUILD_TYPE})
    run("build the QML example" ${CMAKE_COMMAND} --build ${quick})
    get_filename_component(qml_dir ${prefix}/${QML_MODULE_DIR} DIRECTORY)
    run("run the QML example" ${CMAKE_COMMAND} -E env QML_IMPORT_PATH=${qml_dir} QT_QUICK_BACKEND=software
        ${quick}/vorlane-example-quick --smoke)
elseif(QML_MODULE_DIR)
    message(FATAL_ERROR "the install lacks the QML module in ${prefix}/${QML_MODULE_DIR}")
endif()
