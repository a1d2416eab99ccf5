# The Debian package: `cpack -G DEB` in the build folder writes
# qz5_<version>_<arch>.deb from the install rules, stripped, with the
# manual pages and changelog compressed as Debian keeps them.
set(QZ5_PACKAGE_MAINTAINER "QZ5 developers <qz5@example.org>"
    CACHE STRING "The Debian package's maintainer: name <address>")
include(cmake/Install.cmake)
set(CPACK_PACKAGE_NAME qz5)
set(CPACK_PACKAGE_VENDOR "The QZ5 installer developers")
set(CPACK_PACKAGE_CONTACT "${QZ5_PACKAGE_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${PROJECT_DESCRIPTION}")
set(CPACK_PACKAGE_DESCRIPTION
    "qz5-install runs the QZ5 installer, a text-mode DOS program, on a small
emulated PC whose drives are host folders or diskette images, in the
terminal or headless with scripted keys. qz5-pack makes, expands and checks
the installer's packed files and builds whole diskette sets from a manifest.
The installer is included as DOS programs too, with a demo product on two
diskette images.")
set(CPACK_STRIP_FILES ON)
set(CPACK_CUSTOM_INSTALL_VARIABLES QZ5_DEBIAN_LAYOUT=ON)
set(CPACK_GENERATOR DEB)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION otherosfs)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# The libraries from what the programs link (dpkg-shlibdeps); the programs
# they run: mtools to write a run's changes back into a hard-disk image
# (mdir, mcopy, mattrib), dosfstools to check an image before it is read
# (fsck.fat). The demo's setup program is a DOS program that runs on the
# emulated PC, so it needs nothing of the host. tests/cmake/package-test
# finds what the code runs and fails when a package for it is not named here.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "mtools, dosfstools")
# The completion scripts are loaded by bash-completion; without it they lie
# unused, so it is recommended (installed by default) rather than needed.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "bash-completion")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
include(CPack)
