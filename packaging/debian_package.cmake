# The Debian package: `cpack -G DEB` in the build directory makes
# lockmere_VERSION_ARCH.deb with everything `cmake --install` installs, under
# /usr, and Depends computed from the programs' libraries (dpkg-shlibdeps).
set(LOCKMERE_MAINTAINER "Lockmere developers <developers@lockmere.org>"
    CACHE STRING "The Maintainer field of the Debian package")

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME lockmere)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "Lockmere developers")
set(CPACK_PACKAGE_CONTACT ${LOCKMERE_MAINTAINER})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "encrypt and decrypt files in place under a password")
set(CPACK_PACKAGE_DESCRIPTION
    "Lockmere encrypts files in place under a password, with DES, Triple-DES or IDEA in
cipher-block chaining, into a .cry file beside the plain file, which is then
wiped. The encrypted file is complete and on disk before the plain file is
touched, and a failed, stopped or wrong-password run leaves every file as it was.
.
The window shows the plain and the encrypted files of a directory; the
terminal program lockmere-cli takes the same command line for scripts.")

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${LOCKMERE_MAINTAINER})
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE ${LOCKMERE_HOMEPAGE})
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Loaded at run time, so dpkg-shlibdeps cannot see them: the window's display
# plugins and the SVG image plugin for its icons.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins, libqt6svg6")
# lp prints; the icon theme gives the tool bar its icons.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "cups-client, adwaita-icon-theme")

include(CPack)
