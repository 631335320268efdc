# Read by CPack before it packs (CPACK_PROJECT_CONFIG_FILE): what a release adds to the NSIS
# installer's script.
# - SOURCE_DATE_EPOCH set (scripts/release): the installer keeps each file's time, also that of the
#   page settings CPack writes beside the script after the staged files (StagedFiles.cmake sets
#   theirs); makensis gives that file the commit's time before it packs it.
# - A certificate and its key given (QUORVEL_SIGN_CERT and QUORVEL_SIGN_KEY, PEM files, in the
#   environment of cpack): the installer and its uninstaller are signed as makensis writes them.
#   The uninstaller exists only inside the installer, so it has to be signed before it goes in.
#   StagedFiles.cmake signs our programs among the staged files.
set(CPACK_QUORVEL_SIGNING OFF)
if(CPACK_GENERATOR STREQUAL "NSIS")
    if(DEFINED ENV{SOURCE_DATE_EPOCH})
        string(APPEND CPACK_NSIS_DEFINES
            "\n!system 'touch --date=@$ENV{SOURCE_DATE_EPOCH} NSIS.InstallOptions.ini' = 0")
    endif()
    if(DEFINED ENV{QUORVEL_SIGN_CERT} AND DEFINED ENV{QUORVEL_SIGN_KEY})
        set(CPACK_QUORVEL_SIGNING ON)
        string(APPEND CPACK_NSIS_DEFINES
            "\n!uninstfinalize '\"${CPACK_QUORVEL_SIGN_TOOL}\" \"%1\"' = 0"
            "\n!finalize '\"${CPACK_QUORVEL_SIGN_TOOL}\" \"%1\"' = 0")
    endif()
endif()
