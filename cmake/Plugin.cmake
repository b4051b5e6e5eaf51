# The plug-in: one shared-code library (JUCE modules plus our sources) that the
# plug-in formats, the tests, the benchmarks and the tools all link.
# LV2 is our own (Lv2Plugin.cmake).
set(TORRIX_FORMATS VST3 Standalone)
if(APPLE)
    list(APPEND TORRIX_FORMATS AU)
endif()

juce_add_plugin(TORRIX
    PRODUCT_NAME                "${TORRIX_PRODUCT_NAME}"
    COMPANY_NAME                "${TORRIX_COMPANY_NAME}"
    COMPANY_WEBSITE             "${TORRIX_COMPANY_WEBSITE}"
    COMPANY_EMAIL               "${TORRIX_COMPANY_EMAIL}"
    BUNDLE_ID                   "${TORRIX_BUNDLE_ID}"
    PLUGIN_MANUFACTURER_CODE    "${TORRIX_MANUFACTURER_CODE}"
    PLUGIN_CODE                 "${TORRIX_PLUGIN_CODE}"
    VERSION                     "${PROJECT_VERSION}"
    FORMATS                     ${TORRIX_FORMATS}
    IS_SYNTH                    FALSE
    NEEDS_MIDI_INPUT            FALSE
    NEEDS_MIDI_OUTPUT           FALSE
    IS_MIDI_EFFECT              FALSE
    EDITOR_WANTS_KEYBOARD_FOCUS FALSE
    COPY_PLUGIN_AFTER_BUILD     FALSE
    AU_EXPORT_PREFIX            "${TORRIX_AU_EXPORT_PREFIX}"
    AU_MAIN_TYPE                "${TORRIX_AU_MAIN_TYPE}"
    VST3_CATEGORIES             ${TORRIX_VST3_CATEGORIES}
    # The Standalone's icon (Windows, macOS), drawn from the panel.
    ICON_BIG                    "${CMAKE_CURRENT_SOURCE_DIR}/Resources/torrix-icon.png")

target_sources(TORRIX PRIVATE ${TORRIX_PLUGIN_SOURCES} ${TORRIX_GUI_SOURCES})

target_include_directories(TORRIX PUBLIC "${CMAKE_CURRENT_SOURCE_DIR}/Source")

target_compile_definitions(TORRIX PUBLIC
    JUCE_WEB_BROWSER=0
    JUCE_USE_CURL=0
    JUCE_DISPLAY_SPLASH_SCREEN=0
    JUCE_REPORT_APP_USAGE=0
    JUCE_VST3_CAN_REPLACE_VST2=0
    JUCE_MODAL_LOOPS_PERMITTED=0
    # The Standalone offers JACK (and PipeWire's JACK) beside ALSA; libjack is
    # loaded when the device type is used, so nothing is linked for it.
    JUCE_JACK=1
    # Windows: no Windows Media codecs (and nothing of theirs for MinGW to link).
    JUCE_USE_WINDOWS_MEDIA_FORMAT=0)

target_link_libraries(TORRIX
    PRIVATE
        juce::juce_audio_utils
    PUBLIC
        TORRIXEngine
        TORRIXAssets
        juce::juce_recommended_config_flags
        juce::juce_recommended_warning_flags)

if(TARGET TORRIXSystemCodecs)
    target_link_libraries(TORRIX PUBLIC TORRIXSystemCodecs)
endif()

# JUCE's own sources are a dependency: keep their warnings out of our build log.
if(CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang" AND JUCE_MODULES_DIR)
    file(GLOB TORRIX_JUCE_MODULE_SOURCES "${JUCE_MODULES_DIR}/*/*.cpp")
    set(TORRIX_JUCE_MODULE_OPTIONS "-w")
    # Two habits of JUCE's file readers that the sanitizer would stop on although they
    # do what every compiler does: its FLAC reader shifts negative samples left
    # (defined since C++20), and its WAV reader keeps any bit of a file's channel
    # mask in a channel-type enum, beyond the enum's named values.
    if(TORRIX_SANITIZERS MATCHES "undefined")
        list(APPEND TORRIX_JUCE_MODULE_OPTIONS "-fno-sanitize=shift-base,enum")
    endif()
    set_source_files_properties(${TORRIX_JUCE_MODULE_SOURCES} PROPERTIES COMPILE_OPTIONS "${TORRIX_JUCE_MODULE_OPTIONS}")
endif()

# Tests, benchmarks and tools link the compiled shared code; these carry its
# include paths and definitions so JUCE's headers see the same configuration.
add_library(TORRIXShared INTERFACE)
target_link_libraries(TORRIXShared INTERFACE TORRIX)
target_include_directories(TORRIXShared INTERFACE
    $<TARGET_PROPERTY:TORRIX,INCLUDE_DIRECTORIES>)
target_compile_definitions(TORRIXShared INTERFACE
    $<TARGET_PROPERTY:TORRIX,COMPILE_DEFINITIONS>)

# The plug-in binaries export their format's entry points only.
torrix_export_only(TORRIX_VST3 GetPluginFactory ModuleEntry ModuleExit)

# The Standalone's own entry point: --help and --version, and a plain message
# instead of the framework's crash when there is no display to open a window on.
target_sources(TORRIX_Standalone PRIVATE "${CMAKE_CURRENT_SOURCE_DIR}/Source/platform/StandaloneMain.cpp")
target_compile_definitions(TORRIX_Standalone PRIVATE JUCE_USE_CUSTOM_PLUGIN_STANDALONE_ENTRYPOINT=1)
