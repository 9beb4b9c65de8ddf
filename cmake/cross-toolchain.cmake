# The body of the cross builds for the device's CPUs (armhf-toolchain.cmake,
# mipsel-toolchain.cmake), which set TRAVOK_CROSS_ARCH (Debian's name of the
# architecture), TRAVOK_CROSS_TRIPLET, TRAVOK_CROSS_QEMU and
# CMAKE_SYSTEM_PROCESSOR, then include this. The compiler is Debian's cross
# compiler (g++-TRIPLET, which tools/setup.sh installs when given the
# architecture). Debian's SDL libraries for the architecture, everything they
# load, the SDL headers, and zlib's and Nettle's static libraries with their
# headers are unpacked into the build folder by
# tools/fetch_sysroot.sh and never installed. Programs built here run on the
# PC under qemu-user.
set(CMAKE_SYSTEM_NAME Linux)

set(CMAKE_C_COMPILER ${TRAVOK_CROSS_TRIPLET}-gcc)
set(CMAKE_CXX_COMPILER ${TRAVOK_CROSS_TRIPLET}-g++)

set(CMAKE_FIND_ROOT_PATH /usr/${TRAVOK_CROSS_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
# The libraries are named by their paths in the build folder's sysroot; the
# programs must not carry that folder as their library path to the device.
# The tests find the libraries through the emulator's LD_LIBRARY_PATH.
set(CMAKE_SKIP_RPATH ON CACHE BOOL "No run path in the cross builds" FORCE)

# The compiler checks that CMake runs in scratch projects are made in folders
# of their own; the libraries are those of the real build folder.
get_property(in_try_compile GLOBAL PROPERTY IN_TRY_COMPILE)
if(in_try_compile)
  return()
endif()
set(sysroot ${CMAKE_BINARY_DIR}/sysroot)
# PulseAudio keeps a library of its own in a folder that libpulse names as its
# run path, on the device's file system.
set(libdirs ${sysroot}/usr/lib/${TRAVOK_CROSS_TRIPLET} ${sysroot}/lib/${TRAVOK_CROSS_TRIPLET}
    ${sysroot}/usr/lib/${TRAVOK_CROSS_TRIPLET}/pulseaudio)

# Runs the test binaries, for test discovery and for ctest. With -L the
# program starts on the cross compiler's dynamic loader; its C library must be
# the one built with it (a loader and a C library of two builds crash in
# fork), and the SDL libraries and their dependencies come from the sysroot.
string(REPLACE ";" ":" library_path "/usr/${TRAVOK_CROSS_TRIPLET}/lib;${libdirs}")
set(CMAKE_CROSSCOMPILING_EMULATOR /usr/bin/${TRAVOK_CROSS_QEMU} -L /usr/${TRAVOK_CROSS_TRIPLET}
    -E LD_LIBRARY_PATH=${library_path})

# The linker follows the SDL libraries' own dependencies (ALSA, X11,
# FreeType, libpng, ...) into the sysroot.
string(REPLACE ";" ":" rpath_link "${libdirs}")
set(CMAKE_EXE_LINKER_FLAGS_INIT "-Wl,-rpath-link,${rpath_link}")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-Wl,-rpath-link,${rpath_link}")

execute_process(
  COMMAND sh ${CMAKE_CURRENT_LIST_DIR}/../tools/fetch_sysroot.sh ${TRAVOK_CROSS_ARCH} ${sysroot}
  RESULT_VARIABLE fetched)
if(NOT fetched EQUAL 0)
  message(FATAL_ERROR "cannot fetch the ${TRAVOK_CROSS_ARCH} SDL libraries into ${sysroot}")
endif()

set(TRAVOK_SDL_INCLUDE_DIRS ${sysroot}/usr/include/SDL)
set(TRAVOK_SDL_CFLAGS -D_GNU_SOURCE=1 -D_REENTRANT)
set(libdir ${sysroot}/usr/lib/${TRAVOK_CROSS_TRIPLET})
set(TRAVOK_SDL_LIBRARIES ${libdir}/libSDL_ttf-2.0.so.0 ${libdir}/libSDL-1.2.so.0)
# Linked by the tests only (see CMakeLists.txt).
set(TRAVOK_SDL_IMAGE_LIBRARIES ${libdir}/libSDL_image-1.2.so.0)
# The static hash libraries, linked into the program (see CMakeLists.txt).
set(TRAVOK_ZLIB_LIBRARY ${libdir}/libz.a)
set(TRAVOK_NETTLE_LIBRARY ${libdir}/libnettle.a)
set(TRAVOK_HASH_INCLUDE_DIRS ${sysroot}/usr/include)
foreach(path ${TRAVOK_SDL_LIBRARIES} ${TRAVOK_SDL_IMAGE_LIBRARIES} ${TRAVOK_ZLIB_LIBRARY}
        ${TRAVOK_NETTLE_LIBRARY} ${TRAVOK_HASH_INCLUDE_DIRS}/nettle/md5.h)
  if(NOT EXISTS ${path})
    message(FATAL_ERROR "${path} is missing")
  endif()
endforeach()
