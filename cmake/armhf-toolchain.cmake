# Cross build for 32-bit ARM Linux (armhf, ARMv7 hard-float).
set(CMAKE_SYSTEM_PROCESSOR arm)
set(TRAVOK_CROSS_ARCH armhf)
set(TRAVOK_CROSS_TRIPLET arm-linux-gnueabihf)
set(TRAVOK_CROSS_QEMU qemu-arm)
include(${CMAKE_CURRENT_LIST_DIR}/cross-toolchain.cmake)
