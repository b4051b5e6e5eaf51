# Where there is no Audio Unit component manager, a loadable module stands in for
# the Audio Unit bundle: it exports the same two factory functions, so tests can
# load TORRIX the way a component manager would. On Apple platforms the real
# Audio Unit is built by juce_add_plugin instead.
if(APPLE)
    return()
endif()

add_library(TORRIX_AUShim MODULE Source/platform/AudioUnitShim.cpp)

target_link_libraries(TORRIX_AUShim PRIVATE TORRIXShared)
target_compile_definitions(TORRIX_AUShim PRIVATE
    TORRIX_PLUGIN_CODE="${TORRIX_PLUGIN_CODE}"
    TORRIX_MANUFACTURER_CODE="${TORRIX_MANUFACTURER_CODE}")

# Export the two factories and nothing else, so the module's own copy of JUCE
# never meets the host's.
set(TORRIX_AUSHIM_EXPORTS "${CMAKE_CURRENT_BINARY_DIR}/TORRIX_AUShim.exports")
file(WRITE "${TORRIX_AUSHIM_EXPORTS}" "{ global: TORRIXAUFactory; JuceAUFactory; local: *; };\n")
target_link_options(TORRIX_AUShim PRIVATE
    "LINKER:--version-script=${TORRIX_AUSHIM_EXPORTS}"
    "LINKER:--exclude-libs,ALL")

# A sanitizer's runtime comes with the program that loads the module, not the module.
if(NOT TORRIX_SANITIZERS AND NOT TORRIX_FUZZ)
    target_link_options(TORRIX_AUShim PRIVATE "LINKER:--no-undefined")
endif()

set_target_properties(TORRIX_AUShim PROPERTIES
    PREFIX ""
    OUTPUT_NAME "TORRIX"
    LIBRARY_OUTPUT_DIRECTORY "${CMAKE_BINARY_DIR}/TORRIX_artefacts/AUShim"
    CXX_VISIBILITY_PRESET hidden
    VISIBILITY_INLINES_HIDDEN ON)
