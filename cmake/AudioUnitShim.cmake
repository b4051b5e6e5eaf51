# Where there is no Audio Unit component manager, a loadable module stands in for
# the Audio Unit bundle: it exports the same two factory functions, so tests can
# load TORRIX the way a component manager would. On Apple platforms the real
# Audio Unit is built by juce_add_plugin instead. The module and its tests need
# an ELF platform and a GNU-style linker (version scripts); elsewhere neither is built.
if(APPLE OR WIN32 OR NOT CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang")
    return()
endif()

add_library(TORRIX_AUShim MODULE Source/platform/AudioUnitShim.cpp)

target_link_libraries(TORRIX_AUShim PRIVATE TORRIXShared)
target_compile_definitions(TORRIX_AUShim PRIVATE
    TORRIX_PLUGIN_CODE="${TORRIX_PLUGIN_CODE}"
    TORRIX_MANUFACTURER_CODE="${TORRIX_MANUFACTURER_CODE}")

torrix_export_only(TORRIX_AUShim TORRIXAUFactory JuceAUFactory)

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
