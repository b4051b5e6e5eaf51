# libsndfile reads and writes torrix-render's audio files: the system's on Linux
# (pkg-config), a CMake package where one is installed (macOS, vcpkg), and the
# static build of scripts/build-windows-deps.sh, with its codecs, for MinGW.
add_library(TORRIXSndFile INTERFACE)

if(WIN32 AND DEFINED ENV{TORRIX_WINDOWS_DEPS})
    target_include_directories(TORRIXSndFile INTERFACE "$ENV{TORRIX_WINDOWS_DEPS}/include")
    # In link order: each library before the ones it uses.
    foreach(library sndfile mp3lame mpg123 opus vorbisenc vorbis ogg FLAC)
        find_library(TORRIX_SNDFILE_${library} NAMES ${library} REQUIRED)
        target_link_libraries(TORRIXSndFile INTERFACE "${TORRIX_SNDFILE_${library}}")
    endforeach()
    target_link_libraries(TORRIXSndFile INTERFACE shlwapi ssp)
    return()
endif()

find_package(SndFile CONFIG QUIET)
if(TARGET SndFile::sndfile)
    target_link_libraries(TORRIXSndFile INTERFACE SndFile::sndfile)
else()
    find_package(PkgConfig REQUIRED)
    pkg_check_modules(TORRIX_SNDFILE REQUIRED IMPORTED_TARGET sndfile)
    target_link_libraries(TORRIXSndFile INTERFACE PkgConfig::TORRIX_SNDFILE)
endif()
