# Instrumented builds, each in a build folder of its own (see tools/ci/sanitizers.sh and
# tools/ci/fuzz.sh). The flags go on every target, the framework's module code included, so a
# fault is caught wherever it happens.
set(CINDERVALE_SANITIZERS "" CACHE STRING
    "Sanitizers for every target, as for -fsanitize= (address,undefined or thread)")
option(CINDERVALE_FUZZ "Build the fuzz targets with libFuzzer (clang only)" OFF)

if(CINDERVALE_SANITIZERS)
    add_compile_options(-fsanitize=${CINDERVALE_SANITIZERS} -fno-omit-frame-pointer
                        -fno-sanitize-recover=all)
    add_link_options(-fsanitize=${CINDERVALE_SANITIZERS})
endif()

if(CINDERVALE_FUZZ)
    if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
        message(FATAL_ERROR "CINDERVALE_FUZZ needs clang (configure with CXX=clang++-14)")
    endif()
    # Coverage feedback for the fuzzer everywhere; only the fuzz targets link its driver.
    add_compile_options(-fsanitize=fuzzer-no-link)
endif()
