# Run by CPack before it builds a package: in a Debian package, manual pages and the changelog are compressed
# with gzip -9n, as Debian policy asks.
if(CPACK_GENERATOR STREQUAL "DEB")
  file(GLOB_RECURSE files "${CPACK_TEMPORARY_INSTALL_DIRECTORY}/*/share/man/*/*.[1-9]"
       "${CPACK_TEMPORARY_INSTALL_DIRECTORY}/*/share/doc/tolvane/changelog")
  foreach(file IN LISTS files)
    execute_process(COMMAND gzip -9n "${file}" RESULT_VARIABLE status)
    if(NOT status EQUAL 0)
      message(FATAL_ERROR "gzip ${file} failed")
    endif()
  endforeach()
endif()
