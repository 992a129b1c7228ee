# Run by CPack before it builds a package: in a Debian package, manual pages and the changelog are compressed
# with gzip -9n, as Debian policy asks. The staging folder holds a folder for each package.
if(CPACK_GENERATOR STREQUAL "DEB")
  file(GLOB_RECURSE staged "${CPACK_TEMPORARY_INSTALL_DIRECTORY}/*")
  list(FILTER staged INCLUDE REGEX "/share/(man/man[1-9]/[^/]+\\.[1-9]|doc/[^/]+/changelog)$")
  foreach(file IN LISTS staged)
    execute_process(COMMAND gzip -9n "${file}" RESULT_VARIABLE status)
    if(NOT status EQUAL 0)
      message(FATAL_ERROR "gzip ${file} failed")
    endif()
  endforeach()
endif()
