# Cross-builds framepoke for s390x Linux with Debian's g++-s390x-linux-gnu:
#
#   cmake -S . -B build-s390x --toolchain cmake/s390x-linux-gnu.cmake
#
# Programs built this way run here under qemu-s390x (Debian package qemu-user).
set(FRAMEPOKE_CROSS_TRIPLE s390x-linux-gnu)
set(CMAKE_SYSTEM_PROCESSOR s390x)
set(FRAMEPOKE_QEMU qemu-s390x)
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake)
