# No allocation or lock on the audio thread, for the Windows VST3 under Wine: the sweep of
# tests/rtsafety against the Windows bundle, counted by a shim that rewrites the import tables
# of the test program and of the loaded plug-in (tests/rtsafety/RealtimeShimWindows.cpp).
cindervale_windows_vst3_host(rtsafety_vst3_host)
set(CINDERVALE_RTSAFETY_DIR ${CMAKE_CURRENT_SOURCE_DIR}/../rtsafety)
target_sources(rtsafety_vst3_host PRIVATE
    ${CINDERVALE_RTSAFETY_DIR}/HostedVst3RealtimeTest.cpp
    ${CINDERVALE_RTSAFETY_DIR}/RealtimeShimWindows.cpp
    ${CINDERVALE_RTSAFETY_DIR}/RealtimeShimWindowsSelfTest.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/../TestMain.cpp)
target_compile_definitions(rtsafety_vst3_host PRIVATE
    CINDERVALE_VST3_PATH="${CINDERVALE_WINDOWS_VST3_DIR}/$<TARGET_FILE_NAME:Cindervale_VST3>")
# The engine's parameter table (headers only) gives the parameters' host order.
target_include_directories(rtsafety_vst3_host PRIVATE ${CINDERVALE_RTSAFETY_DIR})
add_dependencies(cindervale_windows_tests rtsafety_vst3_host)
add_test(NAME windows_rtsafety_vst3 COMMAND rtsafety_vst3_host)
set_tests_properties(windows_rtsafety_vst3 PROPERTIES TIMEOUT 600 ${CINDERVALE_NO_DISPLAY})
