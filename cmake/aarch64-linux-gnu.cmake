# Cross-builds framepoke for aarch64 Linux with Debian's g++-aarch64-linux-gnu:
#
#   cmake -S . -B build-aarch64 --toolchain cmake/aarch64-linux-gnu.cmake
#
# Programs built this way run here under qemu-aarch64 (Debian package qemu-user).
set(FRAMEPOKE_CROSS_TRIPLE aarch64-linux-gnu)
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(FRAMEPOKE_QEMU qemu-aarch64)
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake)
