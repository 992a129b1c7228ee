# Installation (cmake --install build [--prefix P]) and packages (cpack -G DEB, or -G ZIP in a Windows build).
#
# POSIX systems get the usual layout: bin/Tolvane, share/man/man1/Tolvane.1, and share/doc/tolvane with the
# README and the documents beside it, and an example configuration for Sphinx beside the sample database; where
# the search server is built, bin/tolvane-search, share/man/man1/tolvane-search.1, its systemd unit
# lib/systemd/system/tolvane-search.service, and share/doc/tolvane-search with its copyright and changelog. The
# converter's files are the install component "converter", the server's "search": a Debian package each,
# tolvane and tolvane-search, so that the converter's package needs none of the server's libraries. A Windows
# zip holds one folder: Tolvane.exe, README.txt (doc/windows.md) and LICENSE.txt, with Windows' line ends so
# that any editor of Windows shows them, sphinx.conf, sphinx-distributed.conf and shares.dat.

if(WIN32)
  install(TARGETS Tolvane RUNTIME DESTINATION .)
  install(FILES examples/shares.dat DESTINATION .)
  foreach(text "doc/windows.md;README.txt" "LICENSE;LICENSE.txt")
    list(GET text 0 source)
    list(GET text 1 name)
    file(READ ${source} content)
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${source})
    string(REPLACE "\n" "\r\n" content "${content}")
    file(WRITE ${PROJECT_BINARY_DIR}/package/${name} "${content}")
    install(FILES ${PROJECT_BINARY_DIR}/package/${name} DESTINATION .)
  endforeach()
  # The configuration names the folder the zip is meant to be unpacked to.
  include(cmake/ExampleConfig.cmake)
  tolvane_example_configs(WINDOWS ${PROJECT_BINARY_DIR}/package
                          [[""C:\Program Files\Tolvane\Tolvane.exe" "C:\Program Files\Tolvane\shares.dat""]])
  install(FILES ${PROJECT_BINARY_DIR}/package/sphinx.conf ${PROJECT_BINARY_DIR}/package/sphinx-distributed.conf
          DESTINATION .)
else()
  # Every rule below that names no component is the converter's.
  set(CMAKE_INSTALL_DEFAULT_COMPONENT_NAME converter)
  install(TARGETS Tolvane RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  install(FILES README.md DESTINATION ${CMAKE_INSTALL_DOCDIR})
  # Every Markdown document of doc/, as tools/documents.py lists them.
  file(GLOB documents CONFIGURE_DEPENDS doc/*.md)
  install(FILES ${documents} DESTINATION ${CMAKE_INSTALL_DOCDIR}/doc)
  # The licence and the changes as Debian keeps them, in the documentation folder of each package: copyright
  # in the machine-readable format, with the text of LICENSE; changelog, compressed in the package
  # (cmake/DebianCompress.cmake).
  file(READ LICENSE licence)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS LICENSE)
  string(FIND "${licence}" "Permission is hereby granted" terms)
  string(SUBSTRING "${licence}" ${terms} -1 licence)
  string(STRIP "${licence}" licence)
  string(REPLACE "\n\n" "\n.\n" licence "${licence}")
  string(REPLACE "\n" "\n " licence "${licence}")
  file(WRITE ${PROJECT_BINARY_DIR}/package/copyright
       "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/\n"
       "Upstream-Name: Tolvane\n\nFiles: *\nCopyright: 2026 The Tolvane developers\nLicense: Expat\n ${licence}\n")
  install(FILES ${PROJECT_BINARY_DIR}/package/copyright DESTINATION ${CMAKE_INSTALL_DOCDIR})
  install(FILES CHANGELOG DESTINATION ${CMAKE_INSTALL_DOCDIR} RENAME changelog)
  install(FILES examples/shares.dat DESTINATION ${CMAKE_INSTALL_DOCDIR}/examples)
  # The manual pages, the configuration and the systemd unit name installed files, so they are made at install
  # time, for the prefix the files go under (with a package, the one the package installs to), by
  # cmake/InstallConfigured.cmake: the files of the component TOLVANE_CONFIGURED names.
  set(configured "
    set(TOLVANE_SOURCE_DIR [[${PROJECT_SOURCE_DIR}]])
    set(TOLVANE_BINARY_DIR [[${PROJECT_BINARY_DIR}]])
    set(TOLVANE_VERSION [[${PROJECT_VERSION}]])
    set(TOLVANE_BINDIR [[${CMAKE_INSTALL_BINDIR}]])
    set(TOLVANE_MANDIR [[${CMAKE_INSTALL_MANDIR}]])
    set(TOLVANE_DOCDIR [[${CMAKE_INSTALL_DOCDIR}]])
    include([[${PROJECT_SOURCE_DIR}/cmake/InstallConfigured.cmake]])")
  install(CODE "set(TOLVANE_CONFIGURED converter)${configured}")
  if(TOLVANE_BUILD_SEARCH)
    set(search_docdir ${CMAKE_INSTALL_DATAROOTDIR}/doc/tolvane-search)
    install(TARGETS tolvane-search RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT search)
    install(FILES ${PROJECT_BINARY_DIR}/package/copyright DESTINATION ${search_docdir} COMPONENT search)
    install(FILES CHANGELOG DESTINATION ${search_docdir} RENAME changelog COMPONENT search)
    install(CODE "set(TOLVANE_CONFIGURED search)${configured}" COMPONENT search)
  endif()
endif()

set(CPACK_PACKAGE_NAME tolvane)
set(CPACK_PACKAGE_VENDOR "Tolvane developers")
set(CPACK_PACKAGE_CONTACT "Tolvane developers <maintainers@tolvane.invalid>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${PROJECT_DESCRIPTION}")
# Lines of at most 80 columns, as Debian asks of a package's description.
string(CONCAT CPACK_PACKAGE_DESCRIPTION
       "Tolvane reads a share database, a file of fixed 335-byte records that each\n"
       "name one shared file, and writes it to standard output as an xmlpipe2\n"
       "document stream for the indexer of the Sphinx search server: one document\n"
       "per record, with the text fields nic, fname, tth and ext in UTF-8.")
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGE_CHECKSUM SHA256)

# Debian: the prefix /usr (see cmake/CPackOptions.cmake), one package of each component, named
# <package>_<version>_<architecture>.deb, dependencies found by dpkg-shlibdeps (package dpkg-dev), the manual
# pages and the changelogs compressed as Debian policy asks. Each description is its summary line and its text.
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_PROJECT_CONFIG_FILE ${PROJECT_SOURCE_DIR}/cmake/CPackOptions.cmake)
set(CPACK_PRE_BUILD_SCRIPTS ${PROJECT_SOURCE_DIR}/cmake/DebianCompress.cmake)
set(CPACK_DEBIAN_CONVERTER_PACKAGE_NAME tolvane)
set(CPACK_DEBIAN_CONVERTER_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_CONVERTER_PACKAGE_SUGGESTS sphinxsearch)
set(CPACK_DEBIAN_CONVERTER_DESCRIPTION "${CPACK_PACKAGE_DESCRIPTION_SUMMARY}\n${CPACK_PACKAGE_DESCRIPTION}")
# The server asks a searchd, most often the one beside it, over indexes that Tolvane feeds.
set(CPACK_DEBIAN_SEARCH_PACKAGE_NAME tolvane-search)
set(CPACK_DEBIAN_SEARCH_PACKAGE_SECTION web)
set(CPACK_DEBIAN_SEARCH_PACKAGE_RECOMMENDS "sphinxsearch, tolvane")
string(CONCAT CPACK_DEBIAN_SEARCH_DESCRIPTION
       "Search page and JSON API over Sphinx's searchd for share databases\n"
       "tolvane-search is an HTTP server for the share databases that Tolvane feeds\n"
       "to the Sphinx search server: a search page that works without JavaScript, a\n"
       "JSON API and a health check. It reads the databases' files and locales and\n"
       "the indexes' word settings from a Sphinx configuration, asks searchd over\n"
       "SphinxQL, and shows each match with its record's texts, the words found\n"
       "marked and a magnet link.")

# Windows: one zip, tolvane-<version>-win64.zip (the package's name, in small letters).
set(CPACK_SYSTEM_NAME win64)
if(NOT WIN32)
  set(CPACK_SYSTEM_NAME ${CMAKE_SYSTEM_NAME})
endif()
set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY OFF)

include(CPack)
