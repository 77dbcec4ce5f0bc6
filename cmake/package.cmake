# Packaging, included by the top CMakeLists.txt after the install rules.
# The Debian package (scripts/package builds it, with FILEDESK_DEBIAN_PACKAGE
# on and Debian's hardening flags): the same files under /usr, the runtime
# dependencies as dpkg-shlibdeps finds them in the binary, the licence as Debian
# keeps it (once, in /usr/share/doc/filedesk/copyright: every install has it),
# a Debian changelog, and the program stripped as Debian strips it.
option(FILEDESK_DEBIAN_PACKAGE "Install as the Debian package holds it" OFF)
set(FILEDESK_PACKAGE_MAINTAINER "The filedesk authors <filedesk@example.org>"
  CACHE STRING "The Maintainer field of the Debian package (scripts/package takes DEBFULLNAME and DEBEMAIL)")
set(FILEDESK_PACKAGE_RELEASE 1 CACHE STRING "The Debian revision of the package")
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

if(FILEDESK_DEBIAN_PACKAGE)
  # One entry a release, newest first; the date is the release's, so that the
  # same sources give the same package.
  file(CONFIGURE OUTPUT ${CMAKE_BINARY_DIR}/changelog.Debian @ONLY CONTENT
"filedesk (@PROJECT_VERSION@-@FILEDESK_PACKAGE_RELEASE@) unstable; urgency=medium

  * Package of filedesk @PROJECT_VERSION@: the sysop menu, the file browser of
    modes V, D and U, --host-paths, the manual page and the door script.

 -- @FILEDESK_PACKAGE_MAINTAINER@  Sun, 03 Jan 2027 12:00:00 +0000
")
  add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/changelog.Debian.gz
    COMMAND gzip -9 -n -c ${CMAKE_BINARY_DIR}/changelog.Debian > ${CMAKE_BINARY_DIR}/changelog.Debian.gz
    DEPENDS ${CMAKE_BINARY_DIR}/changelog.Debian VERBATIM)
  add_custom_target(filedesk_changelog ALL DEPENDS ${CMAKE_BINARY_DIR}/changelog.Debian.gz)
  add_dependencies(filedesk filedesk_changelog)
  install(FILES ${CMAKE_BINARY_DIR}/changelog.Debian.gz DESTINATION ${CMAKE_INSTALL_DOCDIR})
  # What lintian still says, each kept for its reason.
  file(WRITE ${CMAKE_BINARY_DIR}/lintian-overrides
"# The package is not uploaded to the Debian archive, so its first changelog
# entry has no ITP bug to close.
filedesk: initial-upload-closes-no-bugs
# Built with -D_FORTIFY_SOURCE=2 as dpkg-buildflags gives it (the package test
# checks the flags): each call that has a checked variant writes where the
# compiler cannot know the size (the heap) or proves it large enough, so none
# is turned into its checked variant.
filedesk: hardening-no-fortify-functions [usr/bin/filedesk]
")
  install(FILES ${CMAKE_BINARY_DIR}/lintian-overrides
    DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides RENAME filedesk)
  # As dh_strip does: the symbols and the compiler's notes go.
  install(CODE "execute_process(COMMAND ${CMAKE_STRIP} --remove-section=.comment
    --remove-section=.note --strip-unneeded \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/filedesk\"
    COMMAND_ERROR_IS_FATAL ANY)")
endif()

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME filedesk)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_DEBIAN_PACKAGE_RELEASE ${FILEDESK_PACKAGE_RELEASE})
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
set(CPACK_SOURCE_GENERATOR "")
include(CPack)
