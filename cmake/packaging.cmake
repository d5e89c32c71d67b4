# What `cmake --install` puts where, and the package CPack makes of it:
#   native (Debian):  bin/odls, bin/odls-census, bin/odls-mates, their
#                     manual pages share/man/man1/odls*.1.gz and, in
#                     share/doc/odls, README.md, copyright (the licence, in
#                     Debian's machine-readable form) and changelog.gz;
#                     `cpack -G DEB` gives odls_<version>_<arch>.deb.
#   Windows (mingw):  odls.exe, odls-census.exe, odls-mates.exe, README.txt
#                     and LICENSE.txt (CR LF line ends)
#                     side by side;
#                     `cpack -G ZIP` gives odls-<version>-win32.zip.
# The version is the project's (project(... VERSION ...) at the top).
# `make package` builds both into build/packages.
include(GNUInstallDirs)

set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

set(CPACK_PACKAGE_NAME odls)
set(CPACK_PACKAGE_VENDOR "The odls developers")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "orthogonal diagonal Latin squares of order 8 under a cell permutation")
set(CPACK_STRIP_FILES ON)
set(ODLS_MAINTAINER "odls maintainers <odls@example.org>"
    CACHE STRING "Maintainer named in the Debian package")

if(WIN32)
  install(TARGETS odls RUNTIME DESTINATION .)

  # README.txt and LICENSE.txt: the README and the licence with CR LF line
  # ends, for Windows editors.
  foreach(pair "README.md;README.txt" "LICENSE;LICENSE.txt")
    list(GET pair 0 source)
    list(GET pair 1 output)
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/${source})
    file(READ ${PROJECT_SOURCE_DIR}/${source} text)
    string(REPLACE "\r\n" "\n" text "${text}")
    string(REPLACE "\n" "\r\n" text "${text}")
    file(WRITE ${PROJECT_BINARY_DIR}/${output} "${text}")
    install(FILES ${PROJECT_BINARY_DIR}/${output} DESTINATION .)
  endforeach()

  set(CPACK_GENERATOR ZIP)
  set(CPACK_PACKAGE_FILE_NAME odls-${PROJECT_VERSION}-win32)
else()
  install(TARGETS odls RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

  # The changelog is the package's history; its newest entry must be the
  # version being built.
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
               ${PROJECT_SOURCE_DIR}/packaging/changelog)
  file(STRINGS ${PROJECT_SOURCE_DIR}/packaging/changelog changelog_top LIMIT_COUNT 1)
  if(NOT changelog_top MATCHES "^odls \\(${PROJECT_VERSION}\\) ")
    message(FATAL_ERROR "packaging/changelog starts with '${changelog_top}': "
                        "add an entry for version ${PROJECT_VERSION} at its top")
  endif()

  # Debian wants the manual page and the changelog compressed at the highest
  # level, without a name or time stamp in the gzip header.
  find_program(ODLS_GZIP gzip REQUIRED)
  file(MAKE_DIRECTORY ${PROJECT_BINARY_DIR}/packaging)
  set(man_gz ${PROJECT_BINARY_DIR}/packaging/odls.1.gz)
  set(changelog_gz ${PROJECT_BINARY_DIR}/packaging/changelog.gz)
  foreach(pair "man/odls.1;${man_gz}" "packaging/changelog;${changelog_gz}")
    list(GET pair 0 source)
    list(GET pair 1 output)
    add_custom_command(
      OUTPUT ${output}
      COMMAND ${ODLS_GZIP} -9 -n -c ${PROJECT_SOURCE_DIR}/${source} > ${output}
      DEPENDS ${PROJECT_SOURCE_DIR}/${source}
      COMMENT "Compressing ${source}")
  endforeach()
  add_custom_target(odls_package_docs ALL DEPENDS ${man_gz} ${changelog_gz})

  install(FILES ${man_gz} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
  install(FILES README.md packaging/copyright ${changelog_gz} DESTINATION ${CMAKE_INSTALL_DOCDIR})

  set(CPACK_GENERATOR DEB)
  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
  set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${ODLS_MAINTAINER}")
  set(CPACK_DEBIAN_PACKAGE_SECTION math)
  set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
  set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
  set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
      "odls enumerates pairs of orthogonal diagonal Latin squares of order 8 in
which the second square is the first one moved by a fixed permutation of the
64 cells (a schema): a random one, a fixed table, or the transpose, which
gives the 1152 self-orthogonal diagonal Latin squares with 0..7 on the main
diagonal.  It prints every square found with a running count and pace.
The search runs on all processors.
.
odls-census, beside it, counts for any order from 1 to 10 the squares of
every cell map that keeps the lines (self-orthogonal, doubly and extended
self-orthogonal diagonal Latin squares), by conjugacy class and main class,
and checks published lists of squares.
.
odls-mates finds the diagonal mates of diagonal Latin squares of the orders 1
to 10 (the normalised diagonal Latin squares orthogonal to each) and their
diagonal transversals, and for the orders up to 8 counts the orthogonal pairs
of every main class.")
endif()

# odls-census and odls-mates beside odls: their programs and, in the Debian
# package, their manual pages, compressed as odls's is.
foreach(program odls-census odls-mates)
  if(WIN32)
    install(TARGETS ${program} RUNTIME DESTINATION .)
  else()
    install(TARGETS ${program} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
    set(program_man_gz ${PROJECT_BINARY_DIR}/packaging/${program}.1.gz)
    add_custom_command(
      OUTPUT ${program_man_gz}
      COMMAND ${ODLS_GZIP} -9 -n -c ${PROJECT_SOURCE_DIR}/man/${program}.1 > ${program_man_gz}
      DEPENDS ${PROJECT_SOURCE_DIR}/man/${program}.1
      COMMENT "Compressing man/${program}.1")
    string(REPLACE "-" "_" docs_target ${program}_package_docs)
    add_custom_target(${docs_target} ALL DEPENDS ${program_man_gz})
    install(FILES ${program_man_gz} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
  endif()
endforeach()

include(CPack)
