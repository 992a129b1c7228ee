# Run by cmake --install and by CPack: installs the manual page and the example configurations for Sphinx,
# which name installed paths, made for CMAKE_INSTALL_PREFIX as it is at install time.
set(prefix "${CMAKE_INSTALL_PREFIX}")
set(TOLVANE_DOCDIR_FULL "${prefix}/${TOLVANE_DOCDIR}")

configure_file("${TOLVANE_SOURCE_DIR}/doc/Tolvane.1.in" "${TOLVANE_BINARY_DIR}/install/Tolvane.1" @ONLY)
file(INSTALL "${TOLVANE_BINARY_DIR}/install/Tolvane.1" DESTINATION "${prefix}/${TOLVANE_MANDIR}/man1")

include("${TOLVANE_SOURCE_DIR}/cmake/ExampleConfig.cmake")
tolvane_example_configs(POSIX "${TOLVANE_BINARY_DIR}/install"
                        "LC_ALL=ru_RU.UTF-8 ${prefix}/${TOLVANE_BINDIR}/Tolvane ${TOLVANE_DOCDIR_FULL}/examples/shares.dat")
file(INSTALL "${TOLVANE_BINARY_DIR}/install/sphinx.conf" "${TOLVANE_BINARY_DIR}/install/sphinx-distributed.conf"
     DESTINATION "${TOLVANE_DOCDIR_FULL}/examples")
