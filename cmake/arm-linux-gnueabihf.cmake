# Cross-compiling for 32-bit ARM (ARMv7, hard-float) with Debian's arm-linux-gnueabihf GCC, against
# the armhf root filesystem that tools/armhf_root.sh makes. Programs run under qemu-arm with that
# root, so ctest and the test discovery run them as they are.
#
#   KALE_ARMHF_ROOT  the root filesystem (the armhf preset: build/armhf-root)
#   KALE_ARM_FPU     the -mfpu to build for: neon (default, as Android's armeabi-v7a assumes) or,
#                    for instance, neon-vfpv4 (the FPU of most recent ARMv7 phones); read when a
#                    binary folder is first configured, so another FPU takes a folder of its own
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR armv7l)

set(CMAKE_C_COMPILER arm-linux-gnueabihf-gcc)
set(CMAKE_CXX_COMPILER arm-linux-gnueabihf-g++)

# try_compile projects read this file again and must see the same settings.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES KALE_ARMHF_ROOT KALE_ARM_FPU)

if(NOT KALE_ARMHF_ROOT)
  set(KALE_ARMHF_ROOT "${CMAKE_CURRENT_LIST_DIR}/../build/armhf-root")
endif()
get_filename_component(KALE_ARMHF_ROOT "${KALE_ARMHF_ROOT}" ABSOLUTE)
set(KALE_ARMHF_ROOT "${KALE_ARMHF_ROOT}" CACHE PATH "The armhf root filesystem")
if(NOT EXISTS "${KALE_ARMHF_ROOT}/.kale-packages")
  message(FATAL_ERROR "no armhf root filesystem at ${KALE_ARMHF_ROOT}: make it with "
                      "tools/armhf_root.sh ${KALE_ARMHF_ROOT} (./x build armhf does)")
endif()

if(NOT KALE_ARM_FPU)
  set(KALE_ARM_FPU neon)
endif()
set(KALE_ARM_FPU "${KALE_ARM_FPU}" CACHE STRING "The ARM FPU to build for (-mfpu)")
set(CMAKE_C_FLAGS_INIT "-march=armv7-a -mfpu=${KALE_ARM_FPU} -mfloat-abi=hard")
# -Wno-psabi: GCC notes, at every std::map iterator passed by value, that GCC 7.1 changed how
# such arguments are passed on ARM; everything here, Debian's libraries too, is built by GCC 12.
set(CMAKE_CXX_FLAGS_INIT "-march=armv7-a -mfpu=${KALE_ARM_FPU} -mfloat-abi=hard -Wno-psabi")

set(CMAKE_SYSROOT "${KALE_ARMHF_ROOT}")
set(CMAKE_FIND_ROOT_PATH "${KALE_ARMHF_ROOT}")
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# pkg-config (Bullet, SDL2, epoxy, FreeType) reads the root's .pc files, and the paths they give
# are taken inside the root.
set(ENV{PKG_CONFIG_SYSROOT_DIR} "${KALE_ARMHF_ROOT}")
set(ENV{PKG_CONFIG_LIBDIR} "${KALE_ARMHF_ROOT}/usr/lib/arm-linux-gnueabihf/pkgconfig:${KALE_ARMHF_ROOT}/usr/share/pkgconfig")
set(ENV{PKG_CONFIG_PATH} "")

set(CMAKE_CROSSCOMPILING_EMULATOR qemu-arm;-L;${KALE_ARMHF_ROOT})
