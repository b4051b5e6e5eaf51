# TORRIX.lv2: our own LV2 plug-in. The audio binary is the gate engine behind
# control ports, with nothing of JUCE linked; the window is the same editor in a
# binary of its own that speaks to it only through ports; the Turtle is written
# from the parameter table by torrix-lv2-turtle.
set(TORRIX_LV2_SOURCE_DIR "${CMAKE_CURRENT_LIST_DIR}/../Source/lv2")
set(TORRIX_LV2_BUNDLE_DIR "${CMAKE_BINARY_DIR}/TORRIX_artefacts/$<CONFIG>/LV2/${TORRIX_PRODUCT_NAME}.lv2")
# LV2's headers as the framework ships them: the same on every platform.
set(TORRIX_LV2_HEADERS "${JUCE_MODULES_DIR}/juce_audio_processors/format_types/LV2_SDK/lv2")

if(WIN32)
    set(TORRIX_LV2_UI_TYPE WindowsUI)
else()
    set(TORRIX_LV2_UI_TYPE X11UI)
endif()

function(torrix_lv2_binary target output_name)
    set_target_properties(${target} PROPERTIES
        PREFIX ""
        OUTPUT_NAME "${output_name}"
        LIBRARY_OUTPUT_DIRECTORY "${TORRIX_LV2_BUNDLE_DIR}"
        CXX_VISIBILITY_PRESET hidden
        VISIBILITY_INLINES_HIDDEN ON)
    target_include_directories(${target} PRIVATE "${TORRIX_SOURCE_DIR}")
    target_include_directories(${target} SYSTEM PRIVATE "${TORRIX_LV2_HEADERS}")
    target_compile_definitions(${target} PRIVATE TORRIX_LV2_URI="${TORRIX_LV2_URI}")
endfunction()

add_library(TORRIX_LV2 MODULE
    "${TORRIX_LV2_SOURCE_DIR}/Lv2GatePlugin.cpp"
    "${TORRIX_LV2_SOURCE_DIR}/Lv2PluginEntry.cpp")
torrix_lv2_binary(TORRIX_LV2 "${TORRIX_PRODUCT_NAME}")
target_link_libraries(TORRIX_LV2 PRIVATE TORRIXEngine)
if(CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang")
    target_compile_options(TORRIX_LV2 PRIVATE -Wall -Wextra -Wshadow -Wconversion -Wsign-conversion)
endif()
torrix_export_only(TORRIX_LV2 lv2_descriptor)

add_library(TORRIX_LV2_UI MODULE
    "${TORRIX_LV2_SOURCE_DIR}/Lv2UiEntry.cpp"
    "${TORRIX_LV2_SOURCE_DIR}/Lv2EditorBridge.cpp"
    "${TORRIX_LV2_SOURCE_DIR}/Lv2UiEventLoop.cpp")
torrix_lv2_binary(TORRIX_LV2_UI "${TORRIX_PRODUCT_NAME}_ui")
target_link_libraries(TORRIX_LV2_UI PRIVATE TORRIXShared)
torrix_export_only(TORRIX_LV2_UI lv2ui_descriptor)

# The writer runs where the build runs (under Wine for the Windows build), in the
# bundle's folder, so it needs no path of the build machine's.
add_executable(torrix-lv2-turtle
    "${CMAKE_CURRENT_LIST_DIR}/../tools/lv2-turtle/main.cpp"
    "${TORRIX_LV2_SOURCE_DIR}/Lv2Turtle.cpp")
target_include_directories(torrix-lv2-turtle PRIVATE "${TORRIX_SOURCE_DIR}")
target_link_libraries(torrix-lv2-turtle PRIVATE TORRIXEngine)
target_compile_definitions(torrix-lv2-turtle PRIVATE
    TORRIX_LV2_URI="${TORRIX_LV2_URI}"
    TORRIX_PRODUCT_NAME="${TORRIX_PRODUCT_NAME}"
    TORRIX_COMPANY_NAME="${TORRIX_COMPANY_NAME}"
    TORRIX_COMPANY_WEBSITE="${TORRIX_COMPANY_WEBSITE}"
    TORRIX_COMPANY_EMAIL="${TORRIX_COMPANY_EMAIL}"
    TORRIX_LICENSE_URI="${TORRIX_LICENSE_URI}"
    TORRIX_VERSION_MAJOR=${PROJECT_VERSION_MAJOR}
    TORRIX_VERSION_MINOR=${PROJECT_VERSION_MINOR}
    TORRIX_VERSION_PATCH=${PROJECT_VERSION_PATCH})

set(TORRIX_LV2_TURTLE "${TORRIX_LV2_BUNDLE_DIR}/manifest.ttl" "${TORRIX_LV2_BUNDLE_DIR}/${TORRIX_PRODUCT_NAME}.ttl")
add_custom_command(OUTPUT ${TORRIX_LV2_TURTLE}
    COMMAND "${CMAKE_COMMAND}" -E make_directory "${TORRIX_LV2_BUNDLE_DIR}"
    COMMAND "${CMAKE_COMMAND}" -E chdir "${TORRIX_LV2_BUNDLE_DIR}"
            ${CMAKE_CROSSCOMPILING_EMULATOR} "$<TARGET_FILE:torrix-lv2-turtle>"
            "$<TARGET_FILE_NAME:TORRIX_LV2>" "$<TARGET_FILE_NAME:TORRIX_LV2_UI>" "${TORRIX_LV2_UI_TYPE}"
            "${TORRIX_PRODUCT_NAME}.ttl"
    DEPENDS torrix-lv2-turtle
    VERBATIM)
add_custom_target(TORRIX_LV2_Bundle ALL DEPENDS ${TORRIX_LV2_TURTLE} TORRIX_LV2 TORRIX_LV2_UI)
