# Windows: what Explorer shows of each binary (Properties > Details: the version,
# the maker, a description) and the panel's icon on the programs. The Standalone
# gets its icon and version from the framework (ICON_BIG in Plugin.cmake).
if(NOT WIN32)
    function(torrix_windows_resources)
    endfunction()
    return()
endif()

enable_language(RC)

# The icon the framework made from the panel's artwork for the Standalone.
get_target_property(TORRIX_GENERATED_SOURCES TORRIX JUCE_GENERATED_SOURCES_DIRECTORY)
set(TORRIX_WINDOWS_ICON "${TORRIX_GENERATED_SOURCES}/icon.ico")

# torrix_windows_resources(TARGET FILE_NAME "Description" APP|DLL)
function(torrix_windows_resources target file_name description kind)
    set(TORRIX_RC_FILE_NAME "${file_name}")
    set(TORRIX_RC_DESCRIPTION "${description}")
    if(kind STREQUAL "APP")
        set(TORRIX_RC_FILE_TYPE VFT_APP)
        set(TORRIX_RC_ICON_LINE "1 ICON \"${TORRIX_WINDOWS_ICON}\"")
    else()
        set(TORRIX_RC_FILE_TYPE VFT_DLL)
        set(TORRIX_RC_ICON_LINE "")
    endif()

    set(rc "${CMAKE_BINARY_DIR}/windows/${target}.rc")
    configure_file("${PROJECT_SOURCE_DIR}/packaging/windows/version.rc.in" "${rc}" @ONLY)
    target_sources(${target} PRIVATE "${rc}")
    if(kind STREQUAL "APP")
        set_source_files_properties("${rc}" PROPERTIES OBJECT_DEPENDS "${TORRIX_WINDOWS_ICON}")
    endif()
endfunction()
