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

# The package as Debian's policy wants it: the settings file marked as a configuration file, so
# that dpkg keeps a local edit through an upgrade and removes it only on purge; the copyright in
# the machine-readable format with the licence in full, and the changelog, both under
# /usr/share/doc/quorvid/. The staging tree is installed with DESTDIR and the prefix /usr, so
# the install rules know the package's own paths (the settings file under /etc).
set(CPACK_SET_DESTDIR ON)
set(CPACK_INSTALL_PREFIX /usr)
file(WRITE ${PROJECT_BINARY_DIR}/debian/conffiles "/etc/quorvid/Quorvid.dat\n")
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA ${PROJECT_BINARY_DIR}/debian/conffiles)

# The licence as a copyright file's paragraph: every line indented, an empty one as " .".
file(READ ${PROJECT_SOURCE_DIR}/dist/license.txt QUORVID_LICENSE_TEXT)
string(REGEX REPLACE "[ \t]+\n" "\n" QUORVID_LICENSE_TEXT "${QUORVID_LICENSE_TEXT}")
string(REGEX REPLACE "\n+$" "" QUORVID_LICENSE_TEXT "${QUORVID_LICENSE_TEXT}")
while(QUORVID_LICENSE_TEXT MATCHES "\n\n")
    string(REPLACE "\n\n" "\n.\n" QUORVID_LICENSE_TEXT "${QUORVID_LICENSE_TEXT}")
endwhile()
string(REPLACE "\n" "\n " QUORVID_LICENSE_TEXT " ${QUORVID_LICENSE_TEXT}")
configure_file(cmake/debian/copyright.in ${PROJECT_BINARY_DIR}/debian/copyright @ONLY)
# gzip -9n: no name or time in the header, the same bytes on every build.
add_custom_command(OUTPUT ${PROJECT_BINARY_DIR}/debian/changelog.gz
    COMMAND ${CMAKE_COMMAND} -E copy ${PROJECT_SOURCE_DIR}/cmake/debian/changelog
            ${PROJECT_BINARY_DIR}/debian/changelog
    COMMAND gzip -9n -f ${PROJECT_BINARY_DIR}/debian/changelog
    DEPENDS ${PROJECT_SOURCE_DIR}/cmake/debian/changelog
    COMMENT "Compressing the changelog"
    VERBATIM)
add_custom_target(debian-changelog ALL DEPENDS ${PROJECT_BINARY_DIR}/debian/changelog.gz)
include(GNUInstallDirs)
install(FILES ${PROJECT_BINARY_DIR}/debian/copyright ${PROJECT_BINARY_DIR}/debian/changelog.gz
        DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/${CPACK_PACKAGE_NAME})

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
# It and package_lifecycle both install from this build and package it: one at a time.
set_tests_properties(install_and_package PROPERTIES RESOURCE_LOCK packaging)
