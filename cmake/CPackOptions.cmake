# Read by CPack for each generator: a Debian package is staged under DESTDIR with the prefix /usr itself,
# so that the files made at install time name /usr, not the staging folder. Each Debian package's summary
# line is the first of its own description (cmake/Packaging.cmake): CPack would put the project's before it.
if(CPACK_GENERATOR STREQUAL "DEB")
  set(CPACK_SET_DESTDIR ON)
  set(CPACK_INSTALL_PREFIX /usr)
  unset(CPACK_PACKAGE_DESCRIPTION_SUMMARY)
endif()
