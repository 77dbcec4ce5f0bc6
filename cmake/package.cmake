# Packaging, included by the top CMakeLists.txt after the install rules.
# The Debian package (scripts/package builds it): the same files under /usr,
# the runtime dependencies as dpkg-shlibdeps finds them in the binary, and the
# licence as Debian keeps it, in /usr/share/doc/filedesk/copyright.
set(FILEDESK_PACKAGE_MAINTAINER "The filedesk authors <filedesk@invalid>"
  CACHE STRING "The Maintainer field of the Debian package")
# The copyright file's licence paragraph: the text of LICENSE, each line
# indented by one blank, an empty line as " .".
file(READ LICENSE licence_text)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS LICENSE)
string(STRIP "${licence_text}" licence_text)
string(REPLACE "\n\n" "\n.\n" licence_text "${licence_text}")
string(REPLACE "\n" "\n " licence_text " ${licence_text}")
file(CONFIGURE OUTPUT ${CMAKE_BINARY_DIR}/copyright @ONLY CONTENT
"Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/
Upstream-Name: filedesk

Files: *
Copyright: 2026 the filedesk authors
License: Expat
Comment: the MIT licence, as in the file LICENSE

License: Expat
@licence_text@
")
install(FILES ${CMAKE_BINARY_DIR}/copyright DESTINATION ${CMAKE_INSTALL_DOCDIR})

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME filedesk)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT ${FILEDESK_PACKAGE_MAINTAINER})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "sysop's file desk for a bulletin board system")
set(CPACK_PACKAGE_DESCRIPTION
"A full-screen text-mode tool for the sysop of a bulletin board system. The
board starts it with a mode letter and an exchange file: the sysop picks an
action from a menu, or flags files in a file browser on the 80x25 colour text
screen of code page 437, and the choice goes back into the exchange file.
filedesk --host-paths turns the flagged paths into host paths for the board's
scripts. Licence: MIT.")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION comm)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_STRIP_FILES ON)
set(CPACK_SOURCE_GENERATOR "")
include(CPack)
