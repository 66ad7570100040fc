# Cross-builds framepoke for 32-bit x86 Linux with Debian's g++-i686-linux-gnu:
#
#   cmake -S . -B build-i686 --toolchain cmake/i686-linux-gnu.cmake
#
# An x86-64 kernel runs the result natively. The programs name the cross
# package's loader and libraries, so they start here without a 32-bit
# system installed; no emulator hides 32-bit file-size limits from them.
#
# For testing only: that loader (/usr/i686-linux-gnu/lib/ld-linux.so.2) and
# run path exist only where the cross package is installed, so an i686
# system could not start the programs. Installing or packaging this build
# stops with an error (see FRAMEPOKE_TOOLCHAIN_TESTING_ONLY in CMakeLists.txt).
set(FRAMEPOKE_TOOLCHAIN_TESTING_ONLY
    "its programs name the loader and libraries of the cross package g++-i686-linux-gnu, which an i686 system does not have")
set(FRAMEPOKE_CROSS_TRIPLE i686-linux-gnu)
set(CMAKE_SYSTEM_PROCESSOR i686)
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake)
set(CMAKE_EXE_LINKER_FLAGS_INIT
    "-Wl,--dynamic-linker=/usr/i686-linux-gnu/lib/ld-linux.so.2 -Wl,-rpath,/usr/i686-linux-gnu/lib")
# The cross package has no character-set converters (gconv modules); the
# tests of a Shift-JIS locale use the host's 32-bit ones (Debian package
# libc6-i386), built from the same glibc release.
if(EXISTS /usr/lib32/gconv/SJIS.so)
  set(FRAMEPOKE_CROSS_GCONV_PATH /usr/lib32/gconv)
endif()
