# Run by cmake --install and by CPack: installs the files that name installed paths, made for
# CMAKE_INSTALL_PREFIX as it is at install time, of the component TOLVANE_CONFIGURED names: the converter's
# manual page and example configurations for Sphinx, or the search server's manual page and systemd unit.
set(prefix "${CMAKE_INSTALL_PREFIX}")
set(TOLVANE_BINDIR_FULL "${prefix}/${TOLVANE_BINDIR}")
set(TOLVANE_DOCDIR_FULL "${prefix}/${TOLVANE_DOCDIR}")
set(TOLVANE_UNITDIR_FULL "${prefix}/lib/systemd/system")

if(TOLVANE_CONFIGURED STREQUAL "converter")
  configure_file("${TOLVANE_SOURCE_DIR}/doc/Tolvane.1.in" "${TOLVANE_BINARY_DIR}/install/Tolvane.1" @ONLY)
  file(INSTALL "${TOLVANE_BINARY_DIR}/install/Tolvane.1" DESTINATION "${prefix}/${TOLVANE_MANDIR}/man1")

  include("${TOLVANE_SOURCE_DIR}/cmake/ExampleConfig.cmake")
  set(command "LC_ALL=ru_RU.UTF-8 ${TOLVANE_BINDIR_FULL}/Tolvane ${TOLVANE_DOCDIR_FULL}/examples/shares.dat")
  tolvane_example_configs(POSIX "${TOLVANE_BINARY_DIR}/install" "${command}")
  file(INSTALL "${TOLVANE_BINARY_DIR}/install/sphinx.conf" "${TOLVANE_BINARY_DIR}/install/sphinx-distributed.conf"
       DESTINATION "${TOLVANE_DOCDIR_FULL}/examples")
else()
  configure_file("${TOLVANE_SOURCE_DIR}/doc/tolvane-search.1.in" "${TOLVANE_BINARY_DIR}/install/tolvane-search.1"
                 @ONLY)
  file(INSTALL "${TOLVANE_BINARY_DIR}/install/tolvane-search.1" DESTINATION "${prefix}/${TOLVANE_MANDIR}/man1")
  configure_file("${TOLVANE_SOURCE_DIR}/dist/tolvane-search.service.in"
                 "${TOLVANE_BINARY_DIR}/install/tolvane-search.service" @ONLY)
  file(INSTALL "${TOLVANE_BINARY_DIR}/install/tolvane-search.service" DESTINATION "${TOLVANE_UNITDIR_FULL}")
endif()
