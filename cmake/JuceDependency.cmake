# JUCE comes either from a source folder (JUCE 8 on macOS / Windows) or from the
# system package (Debian's JUCE 7). Nothing is downloaded at configure time.
set(TORRIX_JUCE_SOURCE_DIR "" CACHE PATH "JUCE source folder; empty uses the installed JUCE package")

if(TORRIX_JUCE_SOURCE_DIR)
    add_subdirectory("${TORRIX_JUCE_SOURCE_DIR}" "${CMAKE_BINARY_DIR}/JUCE" EXCLUDE_FROM_ALL)
    set(TORRIX_SYSTEM_JUCE OFF)
else()
    # Debian's package config rejects a version argument; check the version below instead.
    find_package(JUCE CONFIG REQUIRED)
    set(TORRIX_SYSTEM_JUCE ON)
endif()

if(DEFINED JUCE_VERSION AND JUCE_VERSION VERSION_LESS 7.0)
    message(FATAL_ERROR "TORRIX needs JUCE 7 or newer, found ${JUCE_VERSION}")
endif()
message(STATUS "JUCE ${JUCE_VERSION}")

# Debian's JUCE links the image and audio codecs from the system instead of bundling them.
if(TORRIX_SYSTEM_JUCE AND UNIX AND NOT APPLE)
    find_package(PkgConfig REQUIRED)
    pkg_check_modules(TORRIX_SYSTEM_CODECS REQUIRED IMPORTED_TARGET
                      flac vorbis vorbisfile vorbisenc ogg libpng libjpeg zlib)
endif()
