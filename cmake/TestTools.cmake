# Finding what the tests need: GoogleTest and a Python 3 interpreter.
#
# tolvane_find_test_tools(<result>) sets <result> to ON when the tests are to be built. With TOLVANE_TESTS
# AUTO that is when both tools are found; with ON a missing tool stops the configuration and says which
# package to install; with OFF the tests are left out.
function(tolvane_find_test_tools result)
  string(TOUPPER "${TOLVANE_TESTS}" wanted)
  if(NOT wanted STREQUAL "AUTO" AND NOT TOLVANE_TESTS)
    set(${result} OFF PARENT_SCOPE)
    return()
  endif()

  set(missing "")
  if(CMAKE_CROSSCOMPILING)
    # A cross build compiles GoogleTest from the sources Debian ships with libgtest-dev.
    set(TOLVANE_GOOGLETEST_SOURCE_DIR /usr/src/googletest CACHE PATH "GoogleTest sources, for cross builds")
    if(NOT EXISTS "${TOLVANE_GOOGLETEST_SOURCE_DIR}/CMakeLists.txt")
      list(APPEND missing "GoogleTest's sources (Debian package libgtest-dev)")
    endif()
  else()
    find_package(GTest QUIET)
    if(NOT GTest_FOUND)
      list(APPEND missing "GoogleTest (Debian package libgtest-dev)")
    endif()
  endif()
  # Debian's python3-* packages (PyMySQL, Selenium) serve /usr/bin/python3; the first python3 on PATH may be
  # another interpreter, without them. The tests run with the one that imports them.
  if(NOT Python3_EXECUTABLE AND EXISTS /usr/bin/python3)
    execute_process(COMMAND /usr/bin/python3 -c "import pymysql" RESULT_VARIABLE imports OUTPUT_QUIET ERROR_QUIET)
    if(imports EQUAL 0)
      set(Python3_EXECUTABLE /usr/bin/python3)
    endif()
  endif()
  find_package(Python3 QUIET COMPONENTS Interpreter)
  if(NOT Python3_Interpreter_FOUND)
    list(APPEND missing "Python 3 (Debian package python3)")
  endif()

  if(missing STREQUAL "")
    set(${result} ON PARENT_SCOPE)
    set(Python3_EXECUTABLE "${Python3_EXECUTABLE}" PARENT_SCOPE)
  elseif(wanted STREQUAL "AUTO")
    list(JOIN missing " and " text)
    message(STATUS "Tests: not built, for want of ${text}")
    set(${result} OFF PARENT_SCOPE)
  else()
    list(JOIN missing " and " text)
    message(FATAL_ERROR "TOLVANE_TESTS=ON needs ${text}: install it (apt-get install libgtest-dev python3), "
                        "or configure with -DTOLVANE_TESTS=OFF")
  endif()
endfunction()
