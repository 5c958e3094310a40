# Checks the built LV2 bundle as LV2 hosts read it: lilv's lv2info lists the stereo and the mono
# plug-in with their ports, and the Turtle declares no properties and no empty field.
# Run as: cmake -DLV2INFO=<lv2info> -DBUNDLE=<Cindervale.lv2> -P Lv2Metadata.cmake

set(failures "")
get_filename_component(search_dir "${BUNDLE}" DIRECTORY)

# Notes in the caller's `problems` when lv2info's text `info` lacks the pattern.
function(expect_match pattern what)
    if(NOT info MATCHES "${pattern}")
        set(problems "${problems}lv2info does not show ${what} for ${uri}\n" PARENT_SCOPE)
    endif()
endfunction()

# Runs lv2info on one plug-in of the bundle and checks what every host reads of it.
function(check_plugin uri name audio_ins audio_outs)
    execute_process(
        COMMAND ${CMAKE_COMMAND} -E env "LV2_PATH=${search_dir}" "${LV2INFO}" "${uri}"
        OUTPUT_VARIABLE info
        ERROR_VARIABLE errors
        RESULT_VARIABLE result)
    if(NOT result EQUAL 0)
        set(failures "${failures}lv2info ${uri} failed (${result}): ${errors}\n" PARENT_SCOPE)
        return()
    endif()
    set(problems "")

    expect_match("^${uri}\n" "the plug-in's URI")
    expect_match("\n\tName: +${name}\n" "the name")
    expect_match("\n\tAuthor: +Brambleforge\n" "the maker")
    expect_match("\n\tBinary: +file://[^\n]*/libCindervale\\.so\n" "the library")
    expect_match("\n\tExtension Data: +[^\n]*\n([ \t]+[^\n]*\n)*" "extension data")
    expect_match("\n[\t ]+(Extension Data: +)?http://lv2plug\\.in/ns/ext/state#interface\n" "the state interface")
    expect_match("\n[\t ]+(Extension Data: +)?http://lv2plug\\.in/ns/ext/options#interface\n" "the options interface")

    # The audio ports, the control message ports in and out, the latency output, the
    # free-wheeling input, the host's bypass switch ("enabled"), then one control input per
    # parameter, named by its ID; nothing more.
    set(ports "")
    set(index 0)
    foreach(i RANGE 1 ${audio_ins})
        list(APPEND ports "${index}|AudioPort|InputPort|audio_in_${i}")
        math(EXPR index "${index} + 1")
    endforeach()
    foreach(i RANGE 1 ${audio_outs})
        list(APPEND ports "${index}|AudioPort|OutputPort|audio_out_${i}")
        math(EXPR index "${index} + 1")
    endforeach()
    foreach(port "AtomPort|InputPort|in" "AtomPort|OutputPort|out" "ControlPort|OutputPort|latency"
                 "ControlPort|InputPort|freeWheeling" "ControlPort|InputPort|enabled"
                 "ControlPort|InputPort|preset" "ControlPort|InputPort|bypass"
                 "ControlPort|InputPort|ns1" "ControlPort|InputPort|quality"
                 "ControlPort|InputPort|aggression" "ControlPort|InputPort|leveler"
                 "ControlPort|InputPort|output" "ControlPort|InputPort|reverb_mix"
                 "ControlPort|InputPort|reverb_on" "ControlPort|InputPort|delay_mix"
                 "ControlPort|InputPort|delay_on")
        list(APPEND ports "${index}|${port}")
        math(EXPR index "${index} + 1")
    endforeach()
    foreach(port IN LISTS ports)
        string(REPLACE "|" ";" fields "${port}")
        list(GET fields 0 i)
        list(GET fields 1 kind)
        list(GET fields 2 direction)
        list(GET fields 3 symbol)
        # lilv lists the two types of a port in either order, and a port's scale points
        # before its symbol, after which it leaves a blank line.
        expect_match("\n\tPort ${i}:\n(\t\t[^\n]*\n)*\t\t[^\n]*#${kind}\n(\t\t[^\n]*\n|\n)*\t\tSymbol: +${symbol}\n"
                     "port ${i} (${symbol}) as a ${kind}")
        expect_match("\n\tPort ${i}:\n(\t\t[^\n]*\n)*\t\t[^\n]*#${direction}\n(\t\t[^\n]*\n|\n)*\t\tSymbol: +${symbol}\n"
                     "port ${i} (${symbol}) as an ${direction}")
    endforeach()
    if(info MATCHES "\n\tPort ${index}:")
        string(APPEND problems "lv2info shows more than ${index} ports for ${uri}\n")
    endif()
    if(problems)
        set(failures "${failures}${problems}lv2info said:\n${info}\n" PARENT_SCOPE)
    endif()
endfunction()

check_plugin("urn:brambleforge:cindervale" "Cindervale" 2 2)
check_plugin("urn:brambleforge:cindervale:mono" "Cindervale Mono" 1 1)

# Parameters are ports only: a host would show a property as well, and log messages about
# properties it was never told of. No field is left empty (hosts show an empty author, an
# empty preset name). The preset labels and ranges are checked through lilv
# (tests/lv2/Lv2ConventionTest.cpp).
file(GLOB turtle_files "${BUNDLE}/*.ttl")
foreach(turtle IN LISTS turtle_files)
    file(READ "${turtle}" text)
    get_filename_component(name "${turtle}" NAME)
    if(text MATCHES "patch:|ext/patch#")
        string(APPEND failures "${name} declares patch properties\n")
    endif()
    if(text MATCHES "\"\"|<>|<mailto:>")
        string(APPEND failures "${name} has an empty field\n")
    endif()
endforeach()

if(failures)
    message(FATAL_ERROR "${failures}")
endif()
message(STATUS "lv2info lists the stereo and mono plug-ins with their ports; no properties, no empty fields")
