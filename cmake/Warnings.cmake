# The compiler warnings every target of the project is built with, set in one place. The compilers are GCC
# and Clang (MinGW-w64's GCC for Windows): the code uses their extensions (vector types, return addresses).
if(NOT CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang")
  message(FATAL_ERROR "Tolvane is built with GCC or Clang, not ${CMAKE_CXX_COMPILER_ID}")
endif()

function(tolvane_set_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Wshadow -Wconversion -Wno-sign-conversion
                                           -Wnon-virtual-dtor -Woverloaded-virtual)
  # g++ 11 and 12 take the fields that a designated initializer leaves out for forgotten ones, though each has
  # its own default (g++ 12 where the initializer is assigned); Clang does not.
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    target_compile_options(${target} PRIVATE -Wno-missing-field-initializers)
  endif()
  # g++ 12's optimiser sees overlapping copies of an impossible size in std::string's operator+ of a C string and
  # a temporary (GCC bug 105329), in a build with optimisation alone; the warning is left out for that version.
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_GREATER_EQUAL 12
     AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
    target_compile_options(${target} PRIVATE -Wno-restrict)
  endif()
endfunction()
