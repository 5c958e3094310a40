# The Linux-only parts of the plug-in build (included by CMakeLists.txt).

# The framework's JACK device type, beside ALSA, for the Standalone. Only the audio-devices
# module's source reads the switch; it loads libjack when the program runs, and needs the
# JACK headers (libjack-jackd2-dev) to build.
get_target_property(CINDERVALE_DEVICE_SOURCES juce_audio_devices INTERFACE_SOURCES)
list(FILTER CINDERVALE_DEVICE_SOURCES INCLUDE REGEX "/juce_audio_devices\\.cpp$")
if(NOT CINDERVALE_DEVICE_SOURCES)
    message(FATAL_ERROR "The framework's audio-devices module source was not found")
endif()
set_property(SOURCE ${CINDERVALE_DEVICE_SOURCES} APPEND PROPERTY COMPILE_DEFINITIONS JUCE_JACK=1)

# The LV2 plug-ins: our own entry points over the processor and the editor (formats/Lv2*),
# built as a loadable module in the bundle folder where the other formats' artefacts are.
find_package(PkgConfig REQUIRED)
pkg_check_modules(LV2 REQUIRED IMPORTED_TARGET lv2)
set(CINDERVALE_LV2_SOURCES
    formats/Lv2EventLoop.cpp
    formats/Lv2HostTempo.cpp
    formats/Lv2HostWindow.cpp
    formats/Lv2Instance.cpp
    formats/Lv2Plugin.cpp
    formats/Lv2SizeHints.cpp
    formats/Lv2Ui.cpp)
add_library(cindervale_lv2 STATIC ${CINDERVALE_LV2_SOURCES})
target_link_libraries(cindervale_lv2 PUBLIC Cindervale PkgConfig::LV2)
# The LV2 editor tells X11 hosts that embed it (through suil) its size limits.
if(CMAKE_SYSTEM_NAME MATCHES "Linux|BSD")
    find_package(X11 REQUIRED)
    target_link_libraries(cindervale_lv2 PRIVATE X11::X11)
endif()
cindervale_use_warnings(SOURCES ${CINDERVALE_LV2_SOURCES} formats/Lv2Entry.cpp)
# The LV2 headers' atom iteration macros trip -Wparentheses.
set_property(SOURCE formats/Lv2HostTempo.cpp APPEND PROPERTY COMPILE_OPTIONS -Wno-parentheses)

set(CINDERVALE_LV2_BUNDLE ${CMAKE_CURRENT_BINARY_DIR}/Cindervale_artefacts/$<CONFIG>/LV2/Cindervale.lv2)
add_library(Cindervale_LV2 MODULE formats/Lv2Entry.cpp)
target_link_libraries(Cindervale_LV2 PRIVATE cindervale_lv2)
set_target_properties(Cindervale_LV2 PROPERTIES
    OUTPUT_NAME Cindervale
    LIBRARY_OUTPUT_DIRECTORY ${CINDERVALE_LV2_BUNDLE}
    C_VISIBILITY_PRESET hidden
    CXX_VISIBILITY_PRESET hidden
    VISIBILITY_INLINES_HIDDEN ON)
# Only the two entry points leave the module: the framework inside stays private to it, so
# that two plug-ins built on other versions of it can share a host.
if(CMAKE_SYSTEM_NAME MATCHES "Linux|BSD")
    target_link_options(Cindervale_LV2 PRIVATE -Wl,--exclude-libs,ALL -Wl,--no-undefined)
endif()

# The bundle's metadata, written from the parameter and voicing tables.
pkg_check_modules(SERD REQUIRED IMPORTED_TARGET serd-0)
# The value texts come from the plug-in's own (standard C++) text functions.
add_executable(lv2_bundle_metadata formats/Lv2BundleMetadata.cpp formats/Lv2Turtle.cpp
                                   processor/ParameterText.cpp)
cindervale_use_warnings(CONVERSION TARGETS lv2_bundle_metadata)
target_include_directories(lv2_bundle_metadata PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
target_compile_definitions(lv2_bundle_metadata PRIVATE
    CINDERVALE_LV2_URI="${CINDERVALE_LV2_URI}"
    CINDERVALE_VERSION_MINOR=${PROJECT_VERSION_MINOR}
    CINDERVALE_VERSION_PATCH=${PROJECT_VERSION_PATCH})
target_link_libraries(lv2_bundle_metadata PRIVATE cindervale_engine PkgConfig::SERD)
add_custom_command(OUTPUT ${CINDERVALE_LV2_BUNDLE}/manifest.ttl
    COMMAND lv2_bundle_metadata ${CINDERVALE_LV2_BUNDLE} $<TARGET_FILE_NAME:Cindervale_LV2>
    DEPENDS lv2_bundle_metadata
    VERBATIM)
add_custom_target(Cindervale_LV2_metadata DEPENDS ${CINDERVALE_LV2_BUNDLE}/manifest.ttl)
add_dependencies(Cindervale_LV2 Cindervale_LV2_metadata)
