# Run by CPack on the staged files before it packs them (CPACK_PRE_BUILD_SCRIPTS): the installed
# probe tool runs the ffmpeg the build found, the package's runs Debian's.
include(${CMAKE_CURRENT_LIST_DIR}/ProbeTool.cmake)
set(tool "${CPACK_TEMPORARY_DIRECTORY}${CPACK_PACKAGING_INSTALL_PREFIX}/${CPACK_QUORVEL_TOOL}")
if(NOT EXISTS "${tool}")
    message(FATAL_ERROR "The staged files have no probe tool at ${tool}")
endif()
quorvel_write_probe_tool(/usr/bin/ffmpeg "${tool}")
