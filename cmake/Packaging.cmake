# CPack's Debian package: torrix_<version>_<arch>.deb, its dependencies found by
# dpkg-shlibdeps from what the binaries link. scripts/package.sh makes it and the
# tarball.
if(APPLE OR WIN32)
    return()
endif()

set(CPACK_GENERATOR "DEB")
set(CPACK_PACKAGE_NAME "torrix")
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
set(CPACK_PACKAGE_VENDOR "${TORRIX_COMPANY_NAME}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "stereo noise gate plug-in (VST3, LV2, standalone)")
set(CPACK_PACKAGE_DESCRIPTION "TORRIX measures the level of the incoming audio over a 512-sample window
and, while it stays below a threshold, turns the signal down by up to 48 dB
with the attack and release set. This package holds the VST3 and LV2
plug-ins, the standalone application (ALSA and JACK) and torrix-render,
which gates audio files from the command line.")
set(CPACK_PACKAGING_INSTALL_PREFIX "/usr")
set(CPACK_STRIP_FILES TRUE)

set(CPACK_DEBIAN_PACKAGE_NAME "torrix")
set(CPACK_DEBIAN_FILE_NAME "DEB-DEFAULT")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${TORRIX_COMPANY_NAME} <packages@torrix-audio.example>")
set(CPACK_DEBIAN_PACKAGE_SECTION "sound")
set(CPACK_DEBIAN_PACKAGE_PRIORITY "optional")
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "https://torrix-audio.example/products")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION TRUE)

include(CPack)
