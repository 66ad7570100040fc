# Shared part of the Linux cross toolchains (cmake/<triple>.cmake): Debian's
# g++-<triple> cross compiler, its target libraries under /usr/<triple>, and
# qemu-user to run the results here, so that CTest and try_run can start
# them. The including file sets FRAMEPOKE_CROSS_TRIPLE, CMAKE_SYSTEM_PROCESSOR
# and FRAMEPOKE_QEMU (the qemu-user program for the target).
set(CMAKE_SYSTEM_NAME Linux)

find_program(CMAKE_CXX_COMPILER NAMES ${FRAMEPOKE_CROSS_TRIPLE}-g++ ${FRAMEPOKE_CROSS_TRIPLE}-g++-12
             REQUIRED)
find_program(CMAKE_C_COMPILER NAMES ${FRAMEPOKE_CROSS_TRIPLE}-gcc ${FRAMEPOKE_CROSS_TRIPLE}-gcc-12)

set(CMAKE_FIND_ROOT_PATH /usr/${FRAMEPOKE_CROSS_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

if(FRAMEPOKE_QEMU)
  find_program(FRAMEPOKE_QEMU_PROGRAM NAMES ${FRAMEPOKE_QEMU})
  if(FRAMEPOKE_QEMU_PROGRAM)
    set(CMAKE_CROSSCOMPILING_EMULATOR ${FRAMEPOKE_QEMU_PROGRAM} -L /usr/${FRAMEPOKE_CROSS_TRIPLE})
  endif()
endif()
