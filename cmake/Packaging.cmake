# The Debian package, built by CPack from the install rules (scripts/package.sh). Only what the
# install rules install goes in: the program, its help text, the desktop entry, the icons, the
# metainfo and the man page.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME tessaran)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "The Tessaran developers <developers@tessaran.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "download a mains logger and graph its volts, amps, energy and cost")
set(CPACK_PACKAGE_DESCRIPTION
    "The desktop companion of the Tessaran Mk2 mains logger, which samples the\n"
    "mains voltage and the current of two channels once a minute. It downloads\n"
    "the logger's memory over a serial port into text data files, draws them as\n"
    "graphs with cursors that read out each channel's energy and cost, and writes\n"
    "spreadsheet copies. From a terminal it downloads without a window and writes\n"
    "CSV files and daily summaries of energy and cost.")
string(REPLACE ";" "" CPACK_PACKAGE_DESCRIPTION "${CPACK_PACKAGE_DESCRIPTION}")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_OUTPUT_FILE_PREFIX ${CMAKE_BINARY_DIR})

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_RELEASE ${TESSARAN_DEB_REVISION})
set(CPACK_DEBIAN_PACKAGE_SECTION electronics)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The library dependencies come from the program and from the libraries it loads at their first
# use (lib/<triplet>/tessaran), which bring Qt Charts, PrintSupport and Sql; the window icon is a
# PNG, so no SVG renderer is needed. The X11 display plug-in comes with libqt6gui6, which the
# libraries pull in, and serves Wayland desktops through XWayland; qt6-wayland, only suggested,
# lets the program talk Wayland itself.
# The archive's SQL drivers are plug-ins, which the library dependencies do not show either:
# SQLite's is needed, for the default archive is an SQLite file beside the data; PostgreSQL's
# only for an archive shared on a server.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libqt6sql6-sqlite")
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "qt6-wayland")
# "View Data as Text" and the file selection screen's notes open their text through the
# desktop's opener, xdg-open; without it both buttons can only say that no viewer started.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "xdg-utils, libqt6sql6-psql")

include(CPack)
