# `cpack -G DEB` in the build folder makes one Debian package, vorlane_<version>_<arch>.deb, of
# what `cmake --install` puts under /usr: the library, its headers, the CMake package and the .pc
# file, the vorlane command, the Designer plugin and the QML module in the installed Qt's own
# folders (so Designer and `import Vorlane` find them with no environment variable), the licence
# and the documentation. `apt-get install ./vorlane_*.deb` brings the Qt, PNG and JPEG libraries
# it links (dpkg-shlibdeps reads them from the binaries).

set(CPACK_PACKAGE_NAME vorlane)
set(CPACK_PACKAGE_VENDOR "The Vorlane developers")
set(CPACK_PACKAGE_CONTACT "The Vorlane developers <vorlane@example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${PROJECT_DESCRIPTION}")
set(CPACK_PACKAGE_DESCRIPTION "A Qt widget, a QML item and a toolkit-style control that show a \
picture turned by any angle, with an exact bilinear resampler and alpha recovery; with the vorlane \
command, a Qt Designer plugin and the headers, CMake package and pkg-config file for building \
programs against it.")
set(CPACK_PACKAGE_HOMEPAGE_URL "https://vorlane.example.org/")
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION libs)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# What the headers need to build a program, not to run one.
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "qt6-base-dev, qt6-svg-dev")

include(CPack)
