# Our sources, by layer: every target that compiles them takes them from here.
set(TORRIX_SOURCE_DIR "${CMAKE_CURRENT_LIST_DIR}/../Source")

# The audio path, free of JUCE.
set(TORRIX_ENGINE_SOURCES
    dsp/GateEngine.cpp
    dsp/PortableMath.cpp
    dsp/NoiseFloorAnalysis.cpp
    dsp/ThresholdSearch.cpp)

# The plug-in's model: processor, parameters, saved state, what the host does.
set(TORRIX_PLUGIN_SOURCES
    plugin/PluginProcessor.cpp
    plugin/PluginState.cpp
    plugin/SavedStateReader.cpp)

# The window, and the code that matches the software renderer's pixels.
set(TORRIX_GUI_SOURCES
    gui/PluginEditor.cpp
    gui/PanelControl.cpp
    gui/GRMeter.cpp
    gui/GlowOverlay.cpp
    gui/GlowMask.cpp
    gui/MakerLink.cpp
    gui/pixels/RadialGradientMap.cpp
    gui/pixels/BilinearDoubler.cpp
    gui/pixels/PictureOnScreen.cpp
    gui/pixels/RendererMatch.cpp)

foreach(layer ENGINE PLUGIN GUI)
    list(TRANSFORM TORRIX_${layer}_SOURCES PREPEND "${TORRIX_SOURCE_DIR}/")
endforeach()

# The engine as a library of its own, so tools and benchmarks can use it without
# JUCE; the plug-in and every build of it link this one.
add_library(TORRIXEngine STATIC ${TORRIX_ENGINE_SOURCES})
target_include_directories(TORRIXEngine PUBLIC "${TORRIX_SOURCE_DIR}")
if(CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang")
    target_compile_options(TORRIXEngine PRIVATE -Wall -Wextra -Wshadow -Wconversion -Wsign-conversion)
    # The gain pass vectorises only when the compiler may assume that no
    # floating-point comparison traps; values and roundings are the same either way.
    target_compile_options(TORRIXEngine PRIVATE -fno-trapping-math)
endif()

# The maker's product-list page, opened from the mark at the top of the panel.
set(TORRIX_MAKER_PRODUCTS_URL "https://torrix-audio.example/products" CACHE STRING
    "Address opened when the maker's mark on the panel is clicked")
set_source_files_properties("${TORRIX_SOURCE_DIR}/gui/PluginEditor.cpp" PROPERTIES
    COMPILE_DEFINITIONS "TORRIX_MAKER_PRODUCTS_URL=\"${TORRIX_MAKER_PRODUCTS_URL}\"")
