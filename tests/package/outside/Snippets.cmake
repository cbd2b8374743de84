# The C++ of the installed guide (README.md, USING.md), built as written there: each complete
# program as it stands, each fragment inside a small program that gives it the objects it names.
# Strict warnings, so a snippet that a careful program's build would refuse fails here.
# Included by CMakeLists.txt with VORLANE_DOC_DIR set; RunSnippets.cmake runs what it builds.

find_package(Qt6 REQUIRED COMPONENTS Concurrent)

# Every link of the installed guide leads to a file installed beside it (code left out: a lambda's
# "](" is not a link).
file(GLOB _installed_docs "${VORLANE_DOC_DIR}/*.md")
foreach(doc IN LISTS _installed_docs)
    file(READ "${doc}" text)
    string(REPLACE ";" "<semicolon>" text "${text}")
    string(REGEX REPLACE "```[^`]*```" "" text "${text}")
    string(REGEX REPLACE "`[^`\n]*`" "" text "${text}")
    # Brackets would nest CMake's list items: a link's "](" becomes a mark first.
    string(REPLACE "](" "<link>" text "${text}")
    string(REPLACE "[" "" text "${text}")
    string(REPLACE "]" "" text "${text}")
    string(REGEX MATCHALL "<link>[^)]*\\)" links "${text}")
    foreach(link IN LISTS links)
        string(REGEX REPLACE "^<link>([^)#]*).*$" "\\1" target "${link}")
        if(target STREQUAL "" OR target MATCHES "^[a-z]+:")
            continue()
        endif()
        if(NOT EXISTS "${VORLANE_DOC_DIR}/${target}")
            message(SEND_ERROR "${doc} links ${target}, which is not installed beside it")
        endif()
    endforeach()
endforeach()

set(_snippet_programs "")
foreach(doc README USING)
    file(READ "${VORLANE_DOC_DIR}/${doc}.md" text)
    # CMake lists split at ';', which every line of C++ has: held as a mark while matching.
    string(REPLACE ";" "<semicolon>" text "${text}")
    string(REGEX MATCHALL "```cpp\n[^`]*```" blocks "${text}")
    set(n 0)
    foreach(block IN LISTS blocks)
        math(EXPR n "${n} + 1")
        string(REGEX REPLACE "^```cpp\n" "" code "${block}")
        string(REGEX REPLACE "```$" "" code "${code}")
        string(REPLACE "<semicolon>" ";" code "${code}")
        if(code MATCHES "int main\\(")
            set(name program-${doc}-${n})
            file(WRITE ${CMAKE_CURRENT_BINARY_DIR}/snippets/${name}.cpp "${code}")
        else()
            set(name fragment-${doc}-${n})
            file(WRITE ${CMAKE_CURRENT_BINARY_DIR}/snippets/${name}.cpp
"#include <Vorlane/Bitmap.h>
#include <Vorlane/PelkVorlane2.h>
#include <Vorlane/PictureFile.h>
#include <Vorlane/Widget.h>
#include <QApplication>
#include <QCheckBox>
#include <QFutureWatcher>
#include <QPropertyAnimation>
#include <QSlider>
#include <QTimer>
#include <QtConcurrent/QtConcurrentRun>

using namespace Vorlane;

// What the guide's fragments name, as a program around them would have it.
static void Fragment([[maybe_unused]] TVorlane* vorlane, [[maybe_unused]] Vorlane::Widget* view,
                     [[maybe_unused]] QSlider* slider, [[maybe_unused]] QCheckBox* checkBox,
                     [[maybe_unused]] const QImage& image, [[maybe_unused]] const QString& fileName)
{
${code}}

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QWidget window;
    auto* vorlane = new TVorlane(&window);
    auto* view = new Vorlane::Widget(&window);
    auto* slider = new QSlider(&window);
    auto* checkBox = new QCheckBox(&window);
    QImage image(20, 10, QImage::Format_ARGB32);
    image.fill(Qt::red);
    Fragment(vorlane, view, slider, checkBox, image, argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral(\"picture.png\"));
    window.show();
    QTimer::singleShot(300, &app, &QApplication::quit);
    return app.exec();
}
")
        endif()
        add_executable(${name} ${CMAKE_CURRENT_BINARY_DIR}/snippets/${name}.cpp)
        target_link_libraries(${name} PRIVATE Vorlane::Vorlane Qt6::Concurrent)
        target_compile_options(${name} PRIVATE -Wall -Wextra -Werror)
        list(APPEND _snippet_programs $<TARGET_FILE:${name}>)
    endforeach()
endforeach()
list(LENGTH _snippet_programs _snippet_count)
if(_snippet_count LESS 6)
    message(FATAL_ERROR "only ${_snippet_count} C++ snippets found in ${VORLANE_DOC_DIR}")
endif()

# Each runs with a picture and without one, as part of the build.
string(REPLACE ";" "|" _snippet_list "${_snippet_programs}")
add_custom_target(run_snippets ALL
    COMMAND ${CMAKE_COMMAND} "-DPROGRAMS=${_snippet_list}" -DWORK_DIR=${CMAKE_CURRENT_BINARY_DIR}/snippet-runs
            -P ${CMAKE_CURRENT_SOURCE_DIR}/RunSnippets.cmake
    VERBATIM)
foreach(program IN LISTS _snippet_programs)
    string(REGEX REPLACE "^\\$<TARGET_FILE:(.*)>$" "\\1" target "${program}")
    add_dependencies(run_snippets ${target})
endforeach()
