# The reference documentation: `cmake --build build --target vorlane_docs` writes
# build/docs/html/index.html from the comments of the installed headers, with the README as its
# main page and docs/USING.md and CHANGELOG.md beside it. Doxygen (Debian: doxygen) warns of
# anything it cannot place, and every warning fails the build (tests/package:
# package.ReferenceDocs).

find_package(Doxygen REQUIRED)

set(DOXYGEN_PROJECT_NAME Vorlane)
set(DOXYGEN_PROJECT_NUMBER ${PROJECT_VERSION})
set(DOXYGEN_PROJECT_BRIEF "${PROJECT_DESCRIPTION}")
set(DOXYGEN_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/docs)
set(DOXYGEN_USE_MDFILE_AS_MAINPAGE ${PROJECT_SOURCE_DIR}/README.md)
set(DOXYGEN_IMAGE_PATH ${PROJECT_SOURCE_DIR}/docs)
set(DOXYGEN_FILTER_PATTERNS "*.h=sed -f ${CMAKE_CURRENT_LIST_DIR}/DoxygenComments.sed")
# The headers hold the whole surface, documented or not; what is private stays out.
set(DOXYGEN_EXTRACT_ALL YES)
set(DOXYGEN_EXTRACT_PRIVATE NO)
set(DOXYGEN_WARN_IF_UNDOCUMENTED NO)
set(DOXYGEN_WARN_AS_ERROR FAIL_ON_WARNINGS)
set(DOXYGEN_QUIET YES)
# Qt's and the library's macros, as a compiler sees them.
set(DOXYGEN_ENABLE_PREPROCESSING YES)
set(DOXYGEN_MACRO_EXPANSION YES)
set(DOXYGEN_EXPAND_ONLY_PREDEF YES)
set(DOXYGEN_PREDEFINED
    "VORLANE_EXPORT="
    "Q_OBJECT="
    "Q_GADGET="
    "Q_PROPERTY(x)="
    "Q_ENUM(x)="
    "Q_DECLARE_FLAGS(flags,enum)=typedef QFlags<enum> flags;"
    "Q_DECLARE_OPERATORS_FOR_FLAGS(x)="
    "Q_SIGNALS=signals"
    "Q_SLOTS=slots")

doxygen_add_docs(vorlane_docs
    ${PROJECT_SOURCE_DIR}/README.md
    ${PROJECT_SOURCE_DIR}/docs/USING.md
    ${PROJECT_SOURCE_DIR}/CHANGELOG.md
    ${VORLANE_PUBLIC_HEADERS}
    WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}
    COMMENT "The reference documentation, in ${PROJECT_BINARY_DIR}/docs/html")
