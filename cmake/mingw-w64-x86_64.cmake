# Toolchain file: a native 64-bit Windows build of Tolvane with Debian's MinGW-w64 cross compilers
# (package g++-mingw-w64-x86-64), tested through Wine.
#
#   cmake -S . -B build-win -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake
#
# The -posix compilers are used (C++ threads over winpthreads, which GoogleTest needs), and everything is
# linked statically, so Tolvane.exe needs nothing but the DLLs of Windows itself.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(TOLVANE_MINGW_TRIPLET x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${TOLVANE_MINGW_TRIPLET}-gcc-posix)
set(CMAKE_CXX_COMPILER ${TOLVANE_MINGW_TRIPLET}-g++-posix)
set(CMAKE_RC_COMPILER ${TOLVANE_MINGW_TRIPLET}-windres)
set(CMAKE_STRIP ${TOLVANE_MINGW_TRIPLET}-strip) # for packages: cpack strips what it puts in

# Headers, libraries and packages come from the target's tree only (a Linux GoogleTest must not be found);
# programs, such as the Python that runs the end-to-end tests, from the build machine.
set(CMAKE_FIND_ROOT_PATH /usr/${TOLVANE_MINGW_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")

# CTest, and GoogleTest's test discovery at build time, start the built programs through Wine. Wine itself
# is set up by the caller (WINEPREFIX, a running wineserver): see tools/windows-tests.
find_program(TOLVANE_WINE NAMES wine wine64)
if(TOLVANE_WINE)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${TOLVANE_WINE})
endif()
