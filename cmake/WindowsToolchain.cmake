# Cross-compiles TORRIX for Windows x64 with Debian's MinGW-w64 (posix threads),
# against Debian's JUCE 7 (JUCE 8 dropped MinGW). scripts/build-windows.sh uses it.
#
# TORRIX_WINDOWS_DEPS (environment): the prefix where the codecs and GoogleTest
# were built for Windows. Programs built for Windows (JUCE's LV2 helper, test
# discovery) run here under Wine, through scripts/wine-run.sh.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(TORRIX_MINGW_TRIPLET x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${TORRIX_MINGW_TRIPLET}-gcc-posix)
set(CMAKE_CXX_COMPILER ${TORRIX_MINGW_TRIPLET}-g++-posix)
set(CMAKE_RC_COMPILER ${TORRIX_MINGW_TRIPLET}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${TORRIX_MINGW_TRIPLET} $ENV{TORRIX_WINDOWS_DEPS})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Static runtime: the binaries need only the DLLs every Windows has.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-static")
set(CMAKE_MODULE_LINKER_FLAGS_INIT "-static")

set(CMAKE_CROSSCOMPILING_EMULATOR "${CMAKE_CURRENT_LIST_DIR}/../scripts/wine-run.sh")
