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

# Debian's JUCE links the image and audio codecs from the system instead of bundling
# them: TORRIXSystemCodecs carries them for every target that compiles JUCE.
if(TORRIX_SYSTEM_JUCE AND UNIX AND NOT APPLE)
    find_package(PkgConfig REQUIRED)
    pkg_check_modules(TORRIX_SYSTEM_CODECS REQUIRED IMPORTED_TARGET
                      flac vorbis vorbisfile vorbisenc ogg libpng libjpeg zlib)
    add_library(TORRIXSystemCodecs INTERFACE)
    target_link_libraries(TORRIXSystemCodecs INTERFACE PkgConfig::TORRIX_SYSTEM_CODECS)
elseif(TORRIX_SYSTEM_JUCE AND WIN32)
    # Cross-built for MinGW, static, by scripts/build-windows-deps.sh.
    add_library(TORRIXSystemCodecs INTERFACE)
    target_include_directories(TORRIXSystemCodecs INTERFACE "$ENV{TORRIX_WINDOWS_DEPS}/include")
    target_compile_definitions(TORRIXSystemCodecs INTERFACE FLAC__NO_DLL)
    # In link order: each library before the ones it uses.
    foreach(library vorbisenc vorbisfile vorbis ogg FLAC png16 jpeg z)
        find_library(TORRIX_WINDOWS_${library} NAMES ${library} REQUIRED)
        target_link_libraries(TORRIXSystemCodecs INTERFACE "${TORRIX_WINDOWS_${library}}")
    endforeach()
    # libFLAC is built with a stack protector, whose runtime comes with the compiler.
    target_link_libraries(TORRIXSystemCodecs INTERFACE ssp)
endif()
