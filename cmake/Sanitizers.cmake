# Sanitizer builds, each in its own build folder (see scripts/test-sanitizers.sh):
#   -DTORRIX_SANITIZERS=address,undefined   AddressSanitizer and UndefinedBehaviorSanitizer
#   -DTORRIX_SANITIZERS=thread              ThreadSanitizer
#   -DTORRIX_FUZZ=ON                        coverage for libFuzzer (clang) and the fuzz targets
set(TORRIX_SANITIZERS "" CACHE STRING "Comma-separated sanitizers to build everything with")
option(TORRIX_FUZZ "Build the libFuzzer targets (clang only)" OFF)

if(TORRIX_SANITIZERS)
    add_compile_options(-fsanitize=${TORRIX_SANITIZERS} -fno-omit-frame-pointer -g)
    add_link_options(-fsanitize=${TORRIX_SANITIZERS})

    if(TORRIX_SANITIZERS MATCHES "undefined")
        # A report is a failure, not a note on stderr.
        add_compile_options(-fno-sanitize-recover=undefined)
    endif()
endif()

if(TORRIX_FUZZ)
    if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
        message(FATAL_ERROR "TORRIX_FUZZ needs clang (libFuzzer)")
    endif()
    add_compile_options(-fsanitize=fuzzer-no-link)
endif()
