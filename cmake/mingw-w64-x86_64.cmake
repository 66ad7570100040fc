# Cross-compiles framepoke.exe for 64-bit Windows with MinGW-w64, as Debian
# ships it (g++-mingw-w64-x86-64-posix):
#
#   cmake -S . -B build-mingw --toolchain cmake/mingw-w64-x86_64.cmake
#
# It builds the program alone; its tests run on Linux, under Wine.
#
# The program is linked statically, C and C++ runtime included, so that the
# .exe needs nothing on the target beyond the DLLs every Windows has.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(FRAMEPOKE_MINGW_TRIPLE x86_64-w64-mingw32)
# The posix variant brings the winpthreads-based C++ runtime; the win32 one
# would do too, but Debian's posix package is the one the build is tested with.
find_program(CMAKE_CXX_COMPILER NAMES ${FRAMEPOKE_MINGW_TRIPLE}-g++-posix ${FRAMEPOKE_MINGW_TRIPLE}-g++
             REQUIRED)
find_program(CMAKE_C_COMPILER NAMES ${FRAMEPOKE_MINGW_TRIPLE}-gcc-posix ${FRAMEPOKE_MINGW_TRIPLE}-gcc)
find_program(CMAKE_RC_COMPILER NAMES ${FRAMEPOKE_MINGW_TRIPLE}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${FRAMEPOKE_MINGW_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")

# Lets CTest and try_run start the .exe here, where Wine is installed.
find_program(FRAMEPOKE_WINE NAMES wine wine64)
if(FRAMEPOKE_WINE)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${FRAMEPOKE_WINE})
endif()
