# The Windows-only parts of the plug-in build (included by CMakeLists.txt).

# Debian's framework is packaged without its own copies of libpng and libjpeg; on Linux its
# CMake links the system's, for Windows they are the cross-built static ones
# (tools/windows/libraries.sh, whose include folder the FLAC package already adds) with
# MinGW's zlib, found through the toolchain's paths.
find_library(CINDERVALE_PNG_LIBRARY NAMES libpng16.a REQUIRED)
find_library(CINDERVALE_JPEG_LIBRARY NAMES libjpeg.a REQUIRED)
find_library(CINDERVALE_ZLIB_LIBRARY NAMES libz.a REQUIRED)
target_link_libraries(Cindervale PUBLIC ${CINDERVALE_PNG_LIBRARY} ${CINDERVALE_JPEG_LIBRARY}
                                        ${CINDERVALE_ZLIB_LIBRARY})
