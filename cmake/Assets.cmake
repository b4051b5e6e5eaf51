# The editor's pictures, compiled into the plug-in as BinaryData. Their SVG sources
# and the script that renders them live beside them in Resources/.
juce_add_binary_data(TORRIXAssets
    HEADER_NAME BinaryData.h
    NAMESPACE BinaryData
    SOURCES
        ${PROJECT_SOURCE_DIR}/Resources/panel.png
        ${PROJECT_SOURCE_DIR}/Resources/attack_pointer.png
        ${PROJECT_SOURCE_DIR}/Resources/release_pointer.png
        ${PROJECT_SOURCE_DIR}/Resources/ball.png
        ${PROJECT_SOURCE_DIR}/Resources/silhouette.png)

set_target_properties(TORRIXAssets PROPERTIES
    POSITION_INDEPENDENT_CODE ON
    CXX_VISIBILITY_PRESET hidden)
