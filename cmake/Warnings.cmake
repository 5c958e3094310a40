# The project's warnings, set in one way for every target and source of our own.
#
#   cindervale_use_warnings([CONVERSION] [TARGETS target...] [SOURCES file...])
#
# TARGETS get the warnings for all their sources. SOURCES (relative to the calling folder) get
# them one file at a time: for targets that also compile the framework's module sources, which
# build without our warnings. CONVERSION adds the implicit-conversion warnings, for code that
# is written to them (the engine and the code around it); the code that talks to the
# framework's int-sized API all the time is held to the base set.
set(CINDERVALE_WARNING_FLAGS -Wall -Wextra -Wshadow)
set(CINDERVALE_CONVERSION_WARNING_FLAGS -Wconversion -Wno-sign-conversion)

function(cindervale_use_warnings)
    cmake_parse_arguments(PARSE_ARGV 0 arg "CONVERSION" "" "TARGETS;SOURCES")
    if(arg_UNPARSED_ARGUMENTS OR NOT (arg_TARGETS OR arg_SOURCES))
        message(FATAL_ERROR "cindervale_use_warnings: [CONVERSION] TARGETS ... and/or SOURCES ...")
    endif()
    set(flags ${CINDERVALE_WARNING_FLAGS})
    if(arg_CONVERSION)
        list(APPEND flags ${CINDERVALE_CONVERSION_WARNING_FLAGS})
    endif()
    foreach(target IN LISTS arg_TARGETS)
        target_compile_options(${target} PRIVATE ${flags})
    endforeach()
    if(arg_SOURCES)
        set_property(SOURCE ${arg_SOURCES} APPEND PROPERTY COMPILE_OPTIONS ${flags})
    endif()
endfunction()
