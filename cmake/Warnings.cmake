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
endfunction()
