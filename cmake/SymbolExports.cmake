# torrix_export_only(TARGET SYMBOL...): the target's dynamic symbol table holds
# these C entry points and nothing else, so its copy of JUCE, the embedded
# pictures and the C++ runtime's template code never meet a host's or another
# plug-in's. ELF platforms with a GNU-style linker; elsewhere the visibility
# presets do the same job.
function(torrix_export_only target)
    if(APPLE OR WIN32 OR NOT CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang")
        return()
    endif()

    list(JOIN ARGN "; " symbols)
    set(script "${CMAKE_CURRENT_BINARY_DIR}/${target}.exports")
    file(WRITE "${script}" "{ global: ${symbols}; local: *; };\n")
    target_link_options(${target} PRIVATE
        "LINKER:--version-script=${script}"
        "LINKER:--exclude-libs,ALL")
    set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS "${script}")
endfunction()
