# Run by CPack on the files staged for the NSIS installer, before it packs them
# (CPACK_PRE_BUILD_SCRIPTS). With a certificate given (ReleaseInstaller.cmake) our programs are
# signed here.
# For a release (SOURCE_DATE_EPOCH set to the commit's time) every staged file and folder gets that
# time: the installer keeps each file's time, and the same commit must give the same installer.
# The Debian generator needs no such step: it takes SOURCE_DATE_EPOCH as the time of what it packs.
if(CPACK_QUORVEL_SIGNING)
    list(TRANSFORM CPACK_QUORVEL_SIGNED_PROGRAMS PREPEND "${CPACK_TEMPORARY_DIRECTORY}/" OUTPUT_VARIABLE programs)
    foreach(program IN LISTS programs)
        if(NOT EXISTS "${program}")
            message(FATAL_ERROR "The staged files have no ${program} to sign")
        endif()
    endforeach()
    execute_process(COMMAND "${CPACK_QUORVEL_SIGN_TOOL}" ${programs} RESULT_VARIABLE signed)
    if(NOT signed EQUAL 0)
        message(FATAL_ERROR "Signing ${programs} failed")
    endif()
endif()

if(DEFINED ENV{SOURCE_DATE_EPOCH})
    file(GLOB_RECURSE staged LIST_DIRECTORIES true "${CPACK_TEMPORARY_DIRECTORY}/*")
    execute_process(COMMAND touch --no-dereference --date=@$ENV{SOURCE_DATE_EPOCH} ${staged}
        RESULT_VARIABLE touched)
    if(NOT touched EQUAL 0)
        message(FATAL_ERROR "Could not set the staged files' times to SOURCE_DATE_EPOCH")
    endif()
endif()
