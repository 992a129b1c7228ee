# Run by CPack before it builds a package: in a Debian package, manual pages are compressed with gzip -9n,
# as Debian policy asks.
if(CPACK_GENERATOR STREQUAL "DEB")
  file(GLOB_RECURSE pages "${CPACK_TEMPORARY_INSTALL_DIRECTORY}/*/share/man/*/*.[1-9]")
  foreach(page IN LISTS pages)
    execute_process(COMMAND gzip -9n "${page}" RESULT_VARIABLE status)
    if(NOT status EQUAL 0)
      message(FATAL_ERROR "gzip ${page} failed")
    endif()
  endforeach()
endif()
