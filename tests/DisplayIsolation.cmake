# Fails unless every test registered in the build folder has DISPLAY set to a display name that
# names no server (ENVIRONMENT_MODIFICATION DISPLAY=set::none), so that no test falls back to
# whatever server answers at :0. Tests that need a display start their own on top of it.
#   cmake -DCTEST=<ctest> -DBUILD_DIR=<build folder> -P DisplayIsolation.cmake
execute_process(COMMAND ${CTEST} --show-only=json-v1
                WORKING_DIRECTORY ${BUILD_DIR}
                OUTPUT_VARIABLE json
                RESULT_VARIABLE result)
if(NOT result EQUAL 0)
    message(FATAL_ERROR "ctest --show-only=json-v1 failed")
endif()

string(JSON tests GET "${json}" tests)
string(JSON count LENGTH "${tests}")
if(count LESS 2)
    message(FATAL_ERROR "ctest lists ${count} tests; the test list was not read")
endif()
set(missing "")
math(EXPR last "${count} - 1")
foreach(i RANGE ${last})
    # One test's entry at a time: each lookup in the whole list would parse all of it again.
    string(JSON test GET "${tests}" ${i})
    string(JSON name GET "${test}" name)
    string(JSON properties ERROR_VARIABLE noProperties GET "${test}" properties)
    set(isolated FALSE)
    if(NOT noProperties)
        string(JSON propertyCount LENGTH "${properties}")
        math(EXPR lastProperty "${propertyCount} - 1")
        foreach(p RANGE ${lastProperty})
            string(JSON property GET "${properties}" ${p})
            string(JSON propertyName GET "${property}" name)
            if(propertyName STREQUAL "ENVIRONMENT_MODIFICATION")
                string(JSON value GET "${property}" value)
                if(value MATCHES "DISPLAY=set::none")
                    set(isolated TRUE)
                endif()
            endif()
        endforeach()
    endif()
    if(NOT isolated)
        list(APPEND missing "${name}")
    endif()
endforeach()

if(missing)
    list(JOIN missing "\n  " text)
    message(FATAL_ERROR "Tests registered without their display setting "
                        "(\${CINDERVALE_NO_DISPLAY}):\n  ${text}")
endif()
message(STATUS "All ${count} tests carry their display setting")
