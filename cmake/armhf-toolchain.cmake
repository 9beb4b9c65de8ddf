# Cross build for 32-bit ARM Linux (armhf) with Debian's cross compiler
# (g++-arm-linux-gnueabihf) and Debian's armhf SDL runtime libraries, which
# tools/setup.sh installs when given "armhf". The armhf SDL headers come from
# the -dev packages, unpacked into the build folder and never installed, since
# installing them would remove the native ones. Programs built here run on the
# PC under qemu-user.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR arm)

set(TRAVOK_ARMHF_TRIPLET arm-linux-gnueabihf)
set(CMAKE_C_COMPILER ${TRAVOK_ARMHF_TRIPLET}-gcc)
set(CMAKE_CXX_COMPILER ${TRAVOK_ARMHF_TRIPLET}-g++)

set(CMAKE_FIND_ROOT_PATH /usr/${TRAVOK_ARMHF_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Runs the armhf test binaries, for test discovery and for ctest. With -L the
# program starts on the cross compiler's dynamic loader; its C library must be
# the one built with it, ahead of the multiarch libc6:armhf that the SDL
# packages brought in (a loader and a C library of two builds crash in fork).
set(CMAKE_CROSSCOMPILING_EMULATOR /usr/bin/qemu-arm -L /usr/${TRAVOK_ARMHF_TRIPLET}
    -E LD_LIBRARY_PATH=/usr/${TRAVOK_ARMHF_TRIPLET}/lib)

# The multiarch folders of the armhf runtime libraries. The linker follows the
# SDL libraries' own dependencies (ALSA, X11, FreeType, libpng, ...) there.
set(TRAVOK_ARMHF_LIBDIRS /usr/lib/${TRAVOK_ARMHF_TRIPLET} /lib/${TRAVOK_ARMHF_TRIPLET})
string(REPLACE ";" ":" rpath_link "${TRAVOK_ARMHF_LIBDIRS}")
set(CMAKE_EXE_LINKER_FLAGS_INIT "-Wl,-rpath-link,${rpath_link}")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-Wl,-rpath-link,${rpath_link}")

# The compiler checks that CMake runs in scratch projects need no SDL.
get_property(in_try_compile GLOBAL PROPERTY IN_TRY_COMPILE)
if(NOT in_try_compile)
  set(headers ${CMAKE_BINARY_DIR}/armhf-sdl-dev)
  execute_process(
    COMMAND sh ${CMAKE_CURRENT_LIST_DIR}/../tools/fetch_deb.sh ${headers}
            libsdl1.2-dev:armhf libsdl-image1.2-dev:armhf libsdl-ttf2.0-dev:armhf
    RESULT_VARIABLE fetched)
  if(NOT fetched EQUAL 0)
    message(FATAL_ERROR "cannot fetch the armhf SDL headers (run: sh tools/setup.sh armhf)")
  endif()

  set(TRAVOK_SDL_INCLUDE_DIRS ${headers}/usr/include/SDL)
  set(TRAVOK_SDL_CFLAGS -D_GNU_SOURCE=1 -D_REENTRANT)
  set(TRAVOK_SDL_LIBRARIES)
  foreach(lib libSDL_image-1.2.so.0 libSDL_ttf-2.0.so.0 libSDL-1.2.so.0)
    set(path /usr/lib/${TRAVOK_ARMHF_TRIPLET}/${lib})
    if(NOT EXISTS ${path})
      message(FATAL_ERROR "${path} is missing (run: sh tools/setup.sh armhf)")
    endif()
    list(APPEND TRAVOK_SDL_LIBRARIES ${path})
  endforeach()
endif()
