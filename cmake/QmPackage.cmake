# `make package`: a Debian package of the program in /opt/quillmoor, with its desktop entry,
# icons and MIME type in /usr/share, a /usr/bin/quillmoor link and the installation record
# in /etc/xdg/Quillmoor.
set(CPACK_GENERATOR "DEB")
set(CPACK_PACKAGE_NAME "quillmoor")
set(CPACK_PACKAGE_VENDOR "Quillmoor")
set(CPACK_PACKAGE_CONTACT "Quillmoor developers <quillmoor@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Collect and play Flash movies (.swf)")
set(CPACK_PACKAGE_DESCRIPTION "Quillmoor plays Flash movies with its own engine in a player with a playlist,
collects them from web pages and the browser cache, and builds screensavers,
self-contained movie programs and web albums from them.")
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
# The package is staged with DESTDIR, so the desktop files land in /usr and the record in /etc.
set(CPACK_SET_DESTDIR ON)
set(CPACK_INSTALL_PREFIX "/opt/quillmoor")
set(CPACK_PACKAGING_INSTALL_PREFIX "/opt/quillmoor")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
# The build keeps its debugging symbols; the package does not need them.
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_PACKAGE_SECTION "video")
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "file:///opt/quillmoor/help.html")
# The libraries the programs link are found by dpkg-shlibdeps; the plugins Qt loads by
# itself (SVG pictures; Wayland windows are recommended) and the desktop data are named.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libqt6svg6, shared-mime-info, hicolor-icon-theme")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "desktop-file-utils, qt6-wayland")
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "feh")
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA
    "${CMAKE_SOURCE_DIR}/cmake/debian/postinst;${CMAKE_SOURCE_DIR}/cmake/debian/postrm;${CMAKE_SOURCE_DIR}/cmake/debian/conffiles")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
include(CPack)
