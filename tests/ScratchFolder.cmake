# Empties (MODE reset) or removes (MODE remove) the folder that tests get as TMPDIR.
# Run as: cmake -DDIR=<folder> -DMODE=reset|remove -P ScratchFolder.cmake
file(REMOVE_RECURSE "${DIR}")
if(MODE STREQUAL "reset")
    file(MAKE_DIRECTORY "${DIR}")
endif()
