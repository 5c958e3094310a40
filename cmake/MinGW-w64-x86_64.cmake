# Cross-builds the Windows x86_64 programs with Debian's MinGW-w64 (g++-mingw-w64-x86-64-posix:
# the posix thread model, which std::thread needs). tools/windows/build.sh uses it.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(CINDERVALE_MINGW x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${CINDERVALE_MINGW}-gcc-posix)
set(CMAKE_CXX_COMPILER ${CINDERVALE_MINGW}-g++-posix)
set(CMAKE_RC_COMPILER ${CINDERVALE_MINGW}-windres)
set(CMAKE_AR ${CINDERVALE_MINGW}-gcc-ar-posix CACHE FILEPATH "")
set(CMAKE_RANLIB ${CINDERVALE_MINGW}-gcc-ranlib-posix CACHE FILEPATH "")

# Libraries and headers only from the MinGW tree (zlib: libz-mingw-w64-dev) and from the
# libraries cross-built into CINDERVALE_WINDOWS_DEPS; programs (juceaide) are the build
# machine's own.
set(CINDERVALE_WINDOWS_DEPS "" CACHE PATH "Prefix of the cross-built libraries")
set(CMAKE_FIND_ROOT_PATH /usr/${CINDERVALE_MINGW} ${CINDERVALE_WINDOWS_DEPS})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE BOTH)

# Debian's JUCE is architecture-independent source plus the native juceaide.
list(APPEND CMAKE_PREFIX_PATH /usr/lib/x86_64-linux-gnu/cmake)

# pkg-config sees the cross-built libraries only, never the build machine's.
if(CINDERVALE_WINDOWS_DEPS)
    set(ENV{PKG_CONFIG_LIBDIR} "${CINDERVALE_WINDOWS_DEPS}/lib/pkgconfig")
    set(ENV{PKG_CONFIG_PATH} "")
    set(ENV{PKG_CONFIG_SYSROOT_DIR} "")
endif()

# The C and C++ runtimes inside each program: Windows ships neither libstdc++ nor libgcc.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")
set(CMAKE_MODULE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")
