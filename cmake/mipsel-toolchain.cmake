# Cross build for 32-bit little-endian MIPS Linux (mipsel): Debian's baseline
# of MIPS32R2, hard-float, o32, the CPU family of the handhelds travok is
# made for.
set(CMAKE_SYSTEM_PROCESSOR mipsel)
set(TRAVOK_CROSS_ARCH mipsel)
set(TRAVOK_CROSS_TRIPLET mipsel-linux-gnu)
set(TRAVOK_CROSS_QEMU qemu-mipsel)
include(${CMAKE_CURRENT_LIST_DIR}/cross-toolchain.cmake)
