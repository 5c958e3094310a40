# Checks the built LV2 bundle as LV2 hosts read it: lilv's lv2info lists the plug-in with its
# ports, and the preset choice's scale points label the twelve voicings at the plain values
# 0..11 that a host sends for that parameter.
# Run as: cmake -DLV2INFO=<lv2info> -DBUNDLE=<Cindervale.lv2> -P Lv2Metadata.cmake

set(uri "urn:brambleforge:cindervale")
get_filename_component(search_dir "${BUNDLE}" DIRECTORY)
execute_process(
    COMMAND ${CMAKE_COMMAND} -E env "LV2_PATH=${search_dir}" "${LV2INFO}" "${uri}"
    OUTPUT_VARIABLE info
    ERROR_VARIABLE errors
    RESULT_VARIABLE result)
if(NOT result EQUAL 0)
    message(FATAL_ERROR "lv2info failed (${result}): ${errors}")
endif()

set(failures "")
function(expect_match pattern what)
    if(NOT info MATCHES "${pattern}")
        set(failures "${failures}lv2info does not show ${what}\n" PARENT_SCOPE)
    endif()
endfunction()

expect_match("^${uri}\n" "the plug-in's URI")
expect_match("\n\tName: +Cindervale\n" "the name")
expect_match("\n\tAuthor: +Brambleforge\n" "the maker")
expect_match("\n\tBinary: +file://[^\n]*/libCindervale\\.so\n" "the library")
expect_match("\n\tExtension Data: +http://lv2plug\\.in/ns/ext/state#interface\n" "the state interface")

# Two audio inputs, two audio outputs, the control message ports in and out, the latency
# output, the free-wheeling input and the host's bypass switch ("enabled"); nothing more.
set(ports
    "0|AudioPort|InputPort|audio_in_1"
    "1|AudioPort|InputPort|audio_in_2"
    "2|AudioPort|OutputPort|audio_out_1"
    "3|AudioPort|OutputPort|audio_out_2"
    "4|AtomPort|InputPort|in"
    "5|AtomPort|OutputPort|out"
    "6|ControlPort|OutputPort|latency"
    "7|ControlPort|InputPort|freeWheeling"
    "8|ControlPort|InputPort|enabled")
foreach(port IN LISTS ports)
    string(REPLACE "|" ";" fields "${port}")
    list(GET fields 0 index)
    list(GET fields 1 kind)
    list(GET fields 2 direction)
    list(GET fields 3 symbol)
    # lilv lists the two types of a port in either order.
    expect_match("\n\tPort ${index}:\n(\t\t[^\n]*\n)*\t\t[^\n]*#${kind}\n(\t\t[^\n]*\n)*\t\tSymbol: +${symbol}\n"
                 "port ${index} (${symbol}) as a ${kind}")
    expect_match("\n\tPort ${index}:\n(\t\t[^\n]*\n)*\t\t[^\n]*#${direction}\n(\t\t[^\n]*\n)*\t\tSymbol: +${symbol}\n"
                 "port ${index} (${symbol}) as an ${direction}")
endforeach()
if(info MATCHES "\n\tPort 9:")
    string(APPEND failures "lv2info shows more than nine ports\n")
endif()

# The preset choice in the metadata: label n at rdf:value n.
file(READ "${BUNDLE}/dsp.ttl" ttl)
string(FIND "${ttl}" "plug:preset\n" start)
if(start LESS 0)
    string(APPEND failures "dsp.ttl has no preset parameter\n")
else()
    string(SUBSTRING "${ttl}" ${start} -1 preset)
    string(FIND "${preset}" "\n\n" end)
    string(SUBSTRING "${preset}" 0 ${end} preset)
    set(names
        "Classic Acoustic"
        "Spanish / Flamenco Guitar"
        "Mizrahi Acoustic / Baglama Style"
        "Modern Pop Acoustic Strum"
        "Fingerpicking & Ballad Acoustic"
        "Hawaiian Lap Steel / Glide"
        "Mizrahi Electric Kaisar Lead"
        "Classic Electric Clean"
        "Afrobeat / Tropical Pluck Electric"
        "Neo-Soul / R&B Velvet Clean"
        "80s Studio Chorus Clean"
        "Aggressive Funk / Tight Rhythm")
    foreach(name IN LISTS names)
        list(FIND names "${name}" value)
        string(FIND "${preset}" "rdfs:label \"${name}\" ;\n\t\trdf:value ${value} ;" found)
        if(found LESS 0)
            string(APPEND failures "dsp.ttl does not label \"${name}\" at the value ${value}\n")
        endif()
    endforeach()
    if(NOT preset MATCHES "lv2:minimum 0 ;\n\tlv2:maximum 11")
        string(APPEND failures "dsp.ttl does not give the preset the range 0..11\n")
    endif()
endif()

if(failures)
    message(FATAL_ERROR "${failures}\nlv2info said:\n${info}")
endif()
message(STATUS "lv2info lists ${uri} with its nine ports; the preset labels sit at 0..11")
