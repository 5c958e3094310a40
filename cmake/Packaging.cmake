# The Debian package (cindervale_<version>_amd64.deb): the VST3 in /usr/lib/vst3, the LV2 bundle
# in /usr/lib/lv2, the Standalone program as `cindervale` and the renderer in /usr/bin, their
# man pages, the copyright file and the changelog. tools/package/build-deb.sh builds the
# targets below and runs cpack; `cmake --install` with another prefix lays out the same tree.

set(CINDERVALE_PACKAGE_SOURCE_DIR ${PROJECT_SOURCE_DIR}/tools/package)
set(CINDERVALE_PACKAGE_DOCS_DIR ${CMAKE_BINARY_DIR}/package-docs)
set(CINDERVALE_PACKAGE_MAINTAINER "Brambleforge <packages@brambleforge.invalid>"
    CACHE STRING "The package's Maintainer field and the changelog's signature")

# The changelog names the version it describes; the package must not be built with another.
file(STRINGS ${CINDERVALE_PACKAGE_SOURCE_DIR}/changelog.in changelogTop LIMIT_COUNT 1)
if(NOT changelogTop MATCHES "^cindervale \\(${PROJECT_VERSION}\\) ")
    message(FATAL_ERROR "tools/package/changelog.in does not begin with an entry for "
                        "version ${PROJECT_VERSION}: add one when the version changes")
endif()
configure_file(${CINDERVALE_PACKAGE_SOURCE_DIR}/changelog.in ${CINDERVALE_PACKAGE_DOCS_DIR}/changelog
               @ONLY)
configure_file(${CINDERVALE_PACKAGE_SOURCE_DIR}/cindervale.1.in
               ${CINDERVALE_PACKAGE_DOCS_DIR}/cindervale.1 @ONLY)

# Man pages and changelog, compressed as Debian wants them (gzip -9, no name or time stamp).
# The renderer's page is made from its own --help and --version, so it never falls behind.
find_program(HELP2MAN help2man)
find_program(GZIP gzip REQUIRED)
if(HELP2MAN)
    set(renderPageCommand
        ${CMAKE_COMMAND} -E env DISPLAY=:none ${HELP2MAN} --no-info --section=1
        "--name=run audio files through the Cindervale guitar plug-in, offline"
        --output=${CINDERVALE_PACKAGE_DOCS_DIR}/cindervale-render.1 $<TARGET_FILE:cindervale-render>)
else()
    set(renderPageCommand ${CMAKE_COMMAND} -E echo
        "help2man is missing: bash tools/deps.sh --package installs it" COMMAND false)
endif()
add_custom_command(
    OUTPUT ${CINDERVALE_PACKAGE_DOCS_DIR}/cindervale-render.1.gz
           ${CINDERVALE_PACKAGE_DOCS_DIR}/cindervale.1.gz
           ${CINDERVALE_PACKAGE_DOCS_DIR}/changelog.gz
    COMMAND ${renderPageCommand}
    COMMAND ${GZIP} -9nf ${CINDERVALE_PACKAGE_DOCS_DIR}/cindervale-render.1
    COMMAND ${GZIP} -9n -c ${CINDERVALE_PACKAGE_DOCS_DIR}/cindervale.1
            > ${CINDERVALE_PACKAGE_DOCS_DIR}/cindervale.1.gz
    COMMAND ${GZIP} -9n -c ${CINDERVALE_PACKAGE_DOCS_DIR}/changelog
            > ${CINDERVALE_PACKAGE_DOCS_DIR}/changelog.gz
    DEPENDS cindervale-render ${CINDERVALE_PACKAGE_DOCS_DIR}/cindervale.1
            ${CINDERVALE_PACKAGE_DOCS_DIR}/changelog
    VERBATIM)
add_custom_target(cindervale_package_docs
    DEPENDS ${CINDERVALE_PACKAGE_DOCS_DIR}/cindervale-render.1.gz
            ${CINDERVALE_PACKAGE_DOCS_DIR}/cindervale.1.gz
            ${CINDERVALE_PACKAGE_DOCS_DIR}/changelog.gz)

# What the package holds. Everything is built first by tools/package/build-deb.sh.
set(readable OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
set(runnable ${readable} OWNER_EXECUTE GROUP_EXECUTE WORLD_EXECUTE)
install(DIRECTORY
            "$<TARGET_GENEX_EVAL:Cindervale_VST3,$<TARGET_PROPERTY:Cindervale_VST3,JUCE_PLUGIN_ARTEFACT_FILE>>"
        DESTINATION lib/vst3 FILE_PERMISSIONS ${readable} DIRECTORY_PERMISSIONS ${runnable})
install(DIRECTORY "$<TARGET_FILE_DIR:Cindervale_LV2>"
        DESTINATION lib/lv2 FILE_PERMISSIONS ${readable} DIRECTORY_PERMISSIONS ${runnable})
install(PROGRAMS "$<TARGET_FILE:Cindervale_Standalone>" DESTINATION bin RENAME cindervale)
install(TARGETS cindervale-render RUNTIME DESTINATION bin)
install(FILES ${CINDERVALE_PACKAGE_DOCS_DIR}/cindervale.1.gz
              ${CINDERVALE_PACKAGE_DOCS_DIR}/cindervale-render.1.gz
        DESTINATION share/man/man1 PERMISSIONS ${readable})
install(FILES ${CINDERVALE_PACKAGE_SOURCE_DIR}/copyright ${CINDERVALE_PACKAGE_DOCS_DIR}/changelog.gz
        DESTINATION share/doc/cindervale PERMISSIONS ${readable})
# install(TARGETS) strips only what it installs itself, and keeps the compiler's notes: strip
# every binary of the package here when stripping is asked for (cpack does), the same way.
install(CODE "
    if(CMAKE_INSTALL_DO_STRIP)
        set(root \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}\")
        file(GLOB_RECURSE modules \"\${root}/lib/vst3/Cindervale.vst3/*.so\"
                                  \"\${root}/lib/lv2/Cindervale.lv2/*.so\")
        foreach(file \${modules} \"\${root}/bin/cindervale\" \"\${root}/bin/cindervale-render\")
            execute_process(COMMAND \"${CMAKE_STRIP}\" --strip-unneeded --remove-section=.comment
                                    --remove-section=.note \"\${file}\" COMMAND_ERROR_IS_FATAL ANY)
        endforeach()
    endif()")

# cpack installs what build-deb.sh has built; without this it would build everything first,
# the tests and benchmarks too.
set(CMAKE_SKIP_INSTALL_ALL_DEPENDENCY ON)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME cindervale)
set(CPACK_PACKAGE_VENDOR Brambleforge)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_PACKAGE_DIRECTORY ${CMAKE_BINARY_DIR}/package)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${CINDERVALE_PACKAGE_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SECTION sound)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
# The libraries the binaries link, found by dpkg-shlibdeps.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The framework opens the X11 extension libraries by name at run time, where no tool sees
# them: without Xext no window opens at all; the rest it uses when present.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libxext6")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "libxcursor1, libxinerama1, libxrandr2, libxrender1")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "guitar polishing audio effect (VST3, LV2 and standalone)
Cindervale polishes a clean guitar, acoustic or electric, inside a DAW: noise
and hum clean-up, a resonance tamer and voicing EQ, swell and modulation,
aggression, a leveler and compressor, an exciter with width, and a reverb and
a tempo-locked tape delay, in one fixed chain with zero latency. Twelve
factory voicings set the whole chain.
.
This package holds the VST3 plug-in, the LV2 plug-ins (stereo and mono), the
standalone program cindervale and the offline renderer cindervale-render,
which runs audio files through the same processor.")
include(CPack)
