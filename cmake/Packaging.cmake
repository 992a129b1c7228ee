# Installation (cmake --install build [--prefix P]) and packages (cpack -G DEB, or -G ZIP in a Windows build).
#
# POSIX systems get the usual layout: bin/Tolvane, share/man/man1/Tolvane.1, and share/doc/tolvane with the
# README and an example configuration for Sphinx beside the sample database. A Windows zip holds all of it
# in one folder: Tolvane.exe, README.md, sphinx.conf and shares.dat.

if(WIN32)
  install(TARGETS Tolvane RUNTIME DESTINATION .)
  install(FILES README.md examples/shares.dat DESTINATION .)
  # The configuration names the folder the zip is meant to be unpacked to.
  include(cmake/ExampleConfig.cmake)
  tolvane_example_config(${PROJECT_SOURCE_DIR}/examples/sphinx.conf ${PROJECT_BINARY_DIR}/package/sphinx.conf
                         WINDOWS [[""C:\Program Files\Tolvane\Tolvane.exe" "C:\Program Files\Tolvane\shares.dat""]]
                         [[C:\Sphinx\data]])
  install(FILES ${PROJECT_BINARY_DIR}/package/sphinx.conf DESTINATION .)
else()
  install(TARGETS Tolvane RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  install(FILES README.md DESTINATION ${CMAKE_INSTALL_DOCDIR})
  install(FILES examples/shares.dat DESTINATION ${CMAKE_INSTALL_DOCDIR}/examples)
  # The manual page and the configuration name installed files, so they are made at install time, for the
  # prefix the files go under (with a package, the one the package installs to).
  install(CODE "
    set(TOLVANE_SOURCE_DIR [[${PROJECT_SOURCE_DIR}]])
    set(TOLVANE_BINARY_DIR [[${PROJECT_BINARY_DIR}]])
    set(TOLVANE_VERSION [[${PROJECT_VERSION}]])
    set(TOLVANE_BINDIR [[${CMAKE_INSTALL_BINDIR}]])
    set(TOLVANE_MANDIR [[${CMAKE_INSTALL_MANDIR}]])
    set(TOLVANE_DOCDIR [[${CMAKE_INSTALL_DOCDIR}]])
    include([[${PROJECT_SOURCE_DIR}/cmake/InstallConfigured.cmake]])
  ")
endif()

set(CPACK_PACKAGE_NAME tolvane)
set(CPACK_PACKAGE_VENDOR "Tolvane developers")
set(CPACK_PACKAGE_CONTACT "Tolvane developers <maintainers@tolvane.invalid>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${PROJECT_DESCRIPTION}")
string(CONCAT CPACK_PACKAGE_DESCRIPTION
       "Tolvane reads a share database, a file of fixed 335-byte records that each name one shared file, and\n"
       "writes it to standard output as an xmlpipe2 document stream for the indexer of the Sphinx search\n"
       "server: one document per record, with the text fields nic, fname, tth and ext in UTF-8.")
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGE_CHECKSUM SHA256)

# Debian: the prefix /usr (see cmake/CPackOptions.cmake), the package named tolvane_<version>_<architecture>.deb, dependencies found by
# dpkg-shlibdeps (package dpkg-dev), the manual page compressed as Debian policy asks.
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_SUGGESTS sphinxsearch)
set(CPACK_PROJECT_CONFIG_FILE ${PROJECT_SOURCE_DIR}/cmake/CPackOptions.cmake)
set(CPACK_PRE_BUILD_SCRIPTS ${PROJECT_SOURCE_DIR}/cmake/CompressManPages.cmake)

# Windows: one zip, tolvane-<version>-win64.zip (the package's name, in small letters).
set(CPACK_SYSTEM_NAME win64)
if(NOT WIN32)
  set(CPACK_SYSTEM_NAME ${CMAKE_SYSTEM_NAME})
endif()
set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY OFF)

include(CPack)
