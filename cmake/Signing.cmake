# Read by CPack before it packs (CPACK_PROJECT_CONFIG_FILE). When a certificate and its key are
# given (QUORVEL_SIGN_CERT and QUORVEL_SIGN_KEY, PEM files, in the environment of cpack), the NSIS
# installer and its uninstaller are signed as makensis writes them: the uninstaller exists only
# inside the installer, so it has to be signed before it goes in. StagedFiles.cmake signs our
# programs among the staged files.
set(CPACK_QUORVEL_SIGNING OFF)
if(CPACK_GENERATOR STREQUAL "NSIS" AND DEFINED ENV{QUORVEL_SIGN_CERT} AND DEFINED ENV{QUORVEL_SIGN_KEY})
    set(CPACK_QUORVEL_SIGNING ON)
    string(APPEND CPACK_NSIS_DEFINES
        "\n!uninstfinalize '\"${CPACK_QUORVEL_SIGN_TOOL}\" \"%1\"' = 0"
        "\n!finalize '\"${CPACK_QUORVEL_SIGN_TOOL}\" \"%1\"' = 0")
endif()
