# The Debian package: `cpack -G DEB` in a build folder makes quorvid_<version>_<arch>.deb from
# what `cmake --install` puts under /usr. Its dependencies are the packages of the libraries that
# the built program links, found by dpkg-shlibdeps, and xdg-utils, whose xdg-open shows the help
# and the documents.
set(CPACK_PACKAGE_NAME quorvid)
set(CPACK_PACKAGE_VENDOR "${QUORVID_MAKER}")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "${QUORVID_MAKER} <${QUORVID_CONTACT}>")
set(CPACK_PACKAGE_HOMEPAGE_URL "${QUORVID_HOMEPAGE}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${PROJECT_DESCRIPTION}")
# Debian wants the long description in lines of at most 80 characters.
string(JOIN "\n" CPACK_PACKAGE_DESCRIPTION
    "Quorvid shows the MD5 fingerprints of the files you pick in a grid, saves"
    "them to a fingerprint list file and later verifies the files against the"
    "list, marking each one OK or NOK. A file that cannot be read is never"
    "reported as fine.")
set(CPACK_GENERATOR DEB)
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${CPACK_PACKAGE_CONTACT}")
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS xdg-utils)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)

# A source package holds the sources only, not build folders.
set(CPACK_SOURCE_IGNORE_FILES "/\\\\.git" "/build/" "/out/")

include(CPack)

# The committed pictures are what the picture script draws, and the installed tree and the package
# hold what a desktop needs (tests/install/check-install.sh says what).
find_package(Python3 REQUIRED COMPONENTS Interpreter)
add_test(NAME pictures COMMAND ${Python3_EXECUTABLE} ${PROJECT_SOURCE_DIR}/app/pictures/draw.py --check)
add_test(NAME install_and_package
         COMMAND bash ${PROJECT_SOURCE_DIR}/tests/install/check-install.sh ${PROJECT_SOURCE_DIR}
                 ${PROJECT_BINARY_DIR} ${CMAKE_COMMAND} ${CMAKE_CPACK_COMMAND})
