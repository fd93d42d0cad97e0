# Installation: everything of the program in one folder (the prefix, /opt/quillmoor unless
# chosen otherwise), plus what the desktop needs to find it: a link to the program in a bin
# folder, the desktop entry, the icons, the MIME type and the installation record.
#
# Where the desktop pieces go is decided at install time, so that `cmake --install --prefix`
# and a staged install (DESTDIR, as the package is built) work from one build:
#   system: the administrator's install (root) or a staged one: /usr/local (/usr when staged)
#           and the record in QM_INSTALL_RECORD_DIR (/etc/xdg/Quillmoor);
#   user:   an ordinary user's install into a folder of their own: ~/.local (XDG_DATA_HOME)
#           and the record in $XDG_CONFIG_HOME/Quillmoor, read before the system's.
# QM_INSTALL_MODE (cache, or the environment at install time) forces "system" or "user".
set(QM_INSTALL_MODE "auto" CACHE STRING "Where an install puts the desktop files and the record: auto, system or user")

install(TARGETS quillmoor RUNTIME DESTINATION .)
install(TARGETS Corvane LIBRARY DESTINATION .)
install(TARGETS qmtool RUNTIME DESTINATION .)
install(FILES "${CMAKE_SOURCE_DIR}/resources/help.html" DESTINATION .)
# The web player that albums carry, when it was installed for the build.
install(DIRECTORY "${CMAKE_BINARY_DIR}/app/webplayer" DESTINATION . OPTIONAL)

set(QM_DESKTOP_SOURCE "${CMAKE_SOURCE_DIR}/resources/desktop")
install(CODE "
set(QM_DESKTOP_SOURCE \"${QM_DESKTOP_SOURCE}\")
set(QM_INSTALL_RECORD_DIR \"${QM_INSTALL_RECORD_DIR}\")
set(QM_INSTALL_MODE \"${QM_INSTALL_MODE}\")
include(\"${CMAKE_SOURCE_DIR}/cmake/QmInstallDesktop.cmake\")
")
