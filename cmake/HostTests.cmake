# Tests that load the built VST3 and LV2 bundles through JUCE's plug-in hosting.
# Hosting code must not ship inside the plug-in, so this host compiles its own
# copy of the JUCE modules (with hosting on) together with our processor sources,
# against which the loaded bundles are compared.
add_executable(TORRIXHostTests
    tests/TestMain.cpp
    tests/host/HostTests.cpp
    ${TORRIX_PLUGIN_SOURCES}
    ${TORRIX_GUI_SOURCES})

target_include_directories(TORRIXHostTests PRIVATE Source tests tests/support)
target_compile_definitions(TORRIXHostTests PRIVATE
    JUCE_PLUGINHOST_VST3=1
    JUCE_PLUGINHOST_LV2=1
    JUCE_WEB_BROWSER=0
    JUCE_USE_CURL=0
    JUCE_USE_WINDOWS_MEDIA_FORMAT=0
    JUCE_MODAL_LOOPS_PERMITTED=0
    TORRIX_LV2_URI="${TORRIX_LV2_URI}"
    TORRIX_LV2_SEARCH_PATH="$<TARGET_FILE_DIR:TORRIX_LV2>/..")

if(WIN32)
    # JUCE 7's Windows VST3 host loads the module inside the bundle, not the bundle.
    target_compile_definitions(TORRIXHostTests PRIVATE TORRIX_VST3_PATH="$<TARGET_FILE:TORRIX_VST3>")
else()
    target_compile_definitions(TORRIXHostTests PRIVATE TORRIX_VST3_PATH="$<TARGET_FILE_DIR:TORRIX_VST3>/../..")
endif()

target_link_libraries(TORRIXHostTests PRIVATE
    TORRIXEngine
    juce::juce_audio_utils
    TORRIXAssets
    GTest::gtest
    juce::juce_recommended_config_flags)

if(TARGET TORRIXSystemCodecs)
    target_link_libraries(TORRIXHostTests PRIVATE TORRIXSystemCodecs)
endif()

add_dependencies(TORRIXHostTests TORRIX_VST3 TORRIX_LV2)

gtest_discover_tests(TORRIXHostTests
    DISCOVERY_TIMEOUT 60
    NO_PRETTY_VALUES
    PROPERTIES LABELS host)
