# The compiler warnings every target of the project is built with, set in one place.
function(tolvane_set_warnings target)
  if(MSVC)
    target_compile_options(${target} PRIVATE /W4)
  else()
    target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Wshadow -Wconversion
                                             -Wno-sign-conversion -Wnon-virtual-dtor -Woverloaded-virtual)
  endif()
endfunction()
