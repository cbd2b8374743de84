# Run by CTest in script mode; see CMakeLists.txt. Builds the library again with
# BUILD_SHARED_LIBS=OFF (the library and its plugins only), then installs it and builds and runs the
# outside project against libVorlane.a as InstallAndUse.cmake does against the shared library.
cmake_minimum_required(VERSION 3.25)

include(${CMAKE_CURRENT_LIST_DIR}/Run.cmake)

set(static_build ${WORK_DIR}-build)
run("configure the static build" ${CMAKE_COMMAND} -S ${SOURCE_DIR} -B ${static_build} -G ${GENERATOR}
    -DBUILD_SHARED_LIBS=OFF
    -DVORLANE_BUILD_TESTS=OFF -DVORLANE_BUILD_BENCH=OFF -DVORLANE_BUILD_DEMO=OFF
    -DVORLANE_BUILD_EXAMPLES=OFF -DVORLANE_BUILD_DOCS=OFF
    -DCMAKE_CXX_COMPILER=${CXX_COMPILER}
    "-DCMAKE_CXX_FLAGS=${CXX_FLAGS}"
    "-DCMAKE_EXE_LINKER_FLAGS=${EXE_LINKER_FLAGS}"
    "-DCMAKE_SHARED_LINKER_FLAGS=${SHARED_LINKER_FLAGS}"
    "-DCMAKE_MODULE_LINKER_FLAGS=${MODULE_LINKER_FLAGS}"
    -DCMAKE_BUILD_TYPE=${BUILD_TYPE})
# A share of the machine: the other tests run beside it.
run("the static build" ${CMAKE_COMMAND} --build ${static_build} --parallel 4)

set(VORLANE_BUILD_DIR ${static_build})
set(STATIC_LIBRARY ON)
include(${CMAKE_CURRENT_LIST_DIR}/InstallAndUse.cmake)
