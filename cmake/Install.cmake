# `cmake --install build` puts TORRIX where Linux hosts and desktops look:
#   lib/vst3/TORRIX.vst3, lib/lv2/TORRIX.lv2, bin/torrix (the Standalone),
#   bin/torrix-render, a desktop entry and icon, man pages, the licence and README.
# scripts/install-plugins.sh stays for per-user installs.
if(APPLE OR WIN32)
    return()
endif()

include(GNUInstallDirs)

# The bundles' contents (a trailing slash copies what a folder holds). Plain lib/, not
# the multiarch one: lib/vst3 and lib/lv2 are where hosts look.
set(TORRIX_VST3_BINARY "lib/vst3/${TORRIX_PRODUCT_NAME}.vst3/Contents/${CMAKE_SYSTEM_PROCESSOR}-linux/${TORRIX_PRODUCT_NAME}.so")
set(TORRIX_LV2_BINARIES "lib/lv2/${TORRIX_PRODUCT_NAME}.lv2/${TORRIX_PRODUCT_NAME}.so"
                         "lib/lv2/${TORRIX_PRODUCT_NAME}.lv2/${TORRIX_PRODUCT_NAME}_ui.so")
install(DIRECTORY "$<TARGET_FILE_DIR:TORRIX_VST3>/../../"
        DESTINATION "lib/vst3/${TORRIX_PRODUCT_NAME}.vst3" USE_SOURCE_PERMISSIONS)
install(DIRECTORY "$<TARGET_FILE_DIR:TORRIX_LV2>/"
        DESTINATION "lib/lv2/${TORRIX_PRODUCT_NAME}.lv2" USE_SOURCE_PERMISSIONS)
install(PROGRAMS "$<TARGET_FILE:TORRIX_Standalone>" DESTINATION "${CMAKE_INSTALL_BINDIR}" RENAME torrix)
install(TARGETS torrix-render RUNTIME DESTINATION "${CMAKE_INSTALL_BINDIR}")

# install --strip (and CPack) strip what install(TARGETS) installs; these too.
install(CODE "
    if(CMAKE_INSTALL_DO_STRIP)
        foreach(binary IN ITEMS \"${CMAKE_INSTALL_BINDIR}/torrix\" \"${TORRIX_VST3_BINARY}\" ${TORRIX_LV2_BINARIES})
            execute_process(COMMAND \"${CMAKE_STRIP}\" --strip-unneeded \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/\${binary}\")
        endforeach()
    endif()")

install(FILES "${PROJECT_SOURCE_DIR}/packaging/torrix.desktop" DESTINATION "${CMAKE_INSTALL_DATADIR}/applications")
install(FILES "${PROJECT_SOURCE_DIR}/Resources/torrix-icon.png"
        DESTINATION "${CMAKE_INSTALL_DATADIR}/icons/hicolor/256x256/apps" RENAME torrix.png)

# Man pages and the changelog go compressed, as Debian wants them.
set(TORRIX_COMPRESSED_DOCS)
foreach(source IN ITEMS packaging/torrix.1 packaging/torrix-render.1 packaging/changelog)
    get_filename_component(name "${source}" NAME)
    set(compressed "${CMAKE_BINARY_DIR}/packaging/${name}.gz")
    add_custom_command(OUTPUT "${compressed}"
        COMMAND "${CMAKE_COMMAND}" -E make_directory "${CMAKE_BINARY_DIR}/packaging"
        COMMAND gzip -9n -c "${PROJECT_SOURCE_DIR}/${source}" > "${compressed}"
        DEPENDS "${PROJECT_SOURCE_DIR}/${source}")
    list(APPEND TORRIX_COMPRESSED_DOCS "${compressed}")
endforeach()
add_custom_target(TORRIX_compressed_docs ALL DEPENDS ${TORRIX_COMPRESSED_DOCS})

install(FILES "${CMAKE_BINARY_DIR}/packaging/torrix.1.gz" "${CMAKE_BINARY_DIR}/packaging/torrix-render.1.gz"
        DESTINATION "${CMAKE_INSTALL_MANDIR}/man1")
install(FILES "${CMAKE_BINARY_DIR}/packaging/changelog.gz" "${PROJECT_SOURCE_DIR}/packaging/copyright"
              "${PROJECT_SOURCE_DIR}/README.md"
        DESTINATION "${CMAKE_INSTALL_DATADIR}/doc/torrix")
