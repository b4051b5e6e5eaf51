# Compiler cache: a JUCE build is minutes on two cores, a cache hit is seconds.
# CCACHE_BASEDIR makes hits work from any checkout folder (CI clones elsewhere).
find_program(CCACHE_PROGRAM ccache)

if(CCACHE_PROGRAM)
    set(CMAKE_C_COMPILER_LAUNCHER
        "${CMAKE_COMMAND};-E;env;CCACHE_BASEDIR=${CMAKE_SOURCE_DIR};CCACHE_NOHASHDIR=1;CCACHE_SLOPPINESS=time_macros,include_file_mtime,include_file_ctime;${CCACHE_PROGRAM}")
    set(CMAKE_CXX_COMPILER_LAUNCHER "${CMAKE_C_COMPILER_LAUNCHER}")
    message(STATUS "Using ccache: ${CCACHE_PROGRAM}")
endif()
