# A package of what cmake/Install.cmake installs, made with `cpack` in the build folder: a Debian
# package on Linux, an NSIS installer for Windows.
set(CPACK_PACKAGE_NAME quorvel)
set(CPACK_PACKAGE_VENDOR "Quorvel developers")
set(CPACK_PACKAGE_CONTACT "Quorvel developers <support@quorvel.example.org>")
set(CPACK_PACKAGE_HOMEPAGE_URL https://quorvel.example.org/)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "shows what an audio or video file contains")
# In lines that fit Debian's limit of 80 characters for a package's description.
string(CONCAT CPACK_PACKAGE_DESCRIPTION
    "Quorvel tells you what is inside a media file: load a file, or drop it on the\n"
    "window, and it shows what FFmpeg finds in it, the container, duration, bit rate\n"
    "and tags, and each video, audio and subtitle stream with its codec and\n"
    "properties.")
set(CPACK_STRIP_FILES ON)

if(NOT WIN32)
    set(CPACK_GENERATOR DEB)
    set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
    set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
    set(CPACK_DEBIAN_PACKAGE_SECTION video)
    # dpkg-shlibdeps finds the libraries (Qt's among them); the probe tool is a program it cannot see.
    set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
    set(CPACK_DEBIAN_PACKAGE_DEPENDS ffmpeg)
    # Qt's Wayland plugin, so that on a Wayland desktop Quorvel runs as a client of its own rather
    # than through Xwayland, or not at all where no Xwayland runs.
    set(CPACK_DEBIAN_PACKAGE_RECOMMENDS qt6-wayland)

    # The package's probe tool runs Debian's ffmpeg, whichever ffmpeg this build found.
    set(CPACK_QUORVEL_TOOL ${QUORVEL_TOOL_INSTALL_DIR}/clientinfo)
    set(CPACK_PRE_BUILD_SCRIPTS ${CMAKE_CURRENT_LIST_DIR}/DebianProbeTool.cmake)
else()
    # Quorvel-<version>-win64.exe: the program under Program Files, the probe tool in the Windows
    # folder (hence administrator rights), a Start menu entry, and an uninstaller for all of it.
    set(CPACK_GENERATOR NSIS)
    # A 64-bit installer for a 64-bit program: it needs no 32-bit Windows layer, and writes to the
    # 64-bit Program Files and registry without redirection.
    set(CPACK_NSIS_DEFINES "Target amd64-unicode")
    set(CPACK_PACKAGE_FILE_NAME Quorvel-${PROJECT_VERSION}-win64)
    set(CPACK_PACKAGE_INSTALL_DIRECTORY Quorvel)
    set(CPACK_PACKAGE_INSTALL_REGISTRY_KEY Quorvel)
    set(CPACK_PACKAGE_EXECUTABLES quorvel Quorvel)
    # The licences and sources of what the installer ships besides Quorvel, and its licence page.
    include(${CMAKE_CURRENT_LIST_DIR}/ThirdParty.cmake)
    set(CPACK_RESOURCE_FILE_LICENSE ${QUORVEL_LICENCE_PAGE})
    set(CPACK_NSIS_PACKAGE_NAME Quorvel)
    set(CPACK_NSIS_DISPLAY_NAME Quorvel)
    set(CPACK_NSIS_INSTALL_ROOT "$PROGRAMFILES64")
    set(CPACK_NSIS_MUI_ICON ${PROJECT_SOURCE_DIR}/resources/quorvel.ico)
    set(CPACK_NSIS_MUI_UNIICON ${PROJECT_SOURCE_DIR}/resources/quorvel.ico)
    set(CPACK_NSIS_INSTALLED_ICON_NAME "bin\\\\quorvel.exe")
    set(CPACK_NSIS_URL_INFO_ABOUT ${CPACK_PACKAGE_HOMEPAGE_URL})
    set(CPACK_NSIS_ENABLE_UNINSTALL_BEFORE_INSTALL ON)
    # The tool is staged with the program and moved to where the program looks for it. CPack reads
    # these texts twice: each backslash of the script is written four times. A tool that cannot be
    # copied (a run of the old version may hold it) ends the installation with a message, rather
    # than leaving the program without its tool or with the old one. The copy's error flag is not
    # enough: under Wine a copy over a running tool leaves the old one and reports no error. So the
    # version of the tool in place must be the staged one's.
    string(REPLACE "/" "\\\\" staged_tool_dir "${QUORVEL_TOOL_INSTALL_DIR}")
    # Explorer's "Open with" list offers the program for the kinds of file the Load File dialog
    # lists (cmake/MediaTypes.cmake), and opens a file with "quorvel.exe" "FILE". Only the
    # program's own key under Applications is written: no kind of file gets it as its default. The
    # quotes of the command are escaped once more, as CPack writes the texts into a CMake file.
    set(open_with_key "Software\\\\Classes\\\\Applications\\\\quorvel.exe")
    string(CONCAT open_with_commands
        "WriteRegStr HKLM '${open_with_key}' 'FriendlyAppName' 'Quorvel'\n"
        "WriteRegStr HKLM '${open_with_key}\\\\shell\\\\open\\\\command' '' "
        "'\\\"$INSTDIR\\\\${CMAKE_INSTALL_BINDIR}\\\\quorvel.exe\\\" \\\"%1\\\"'\n")
    foreach(extension IN LISTS QUORVEL_MEDIA_EXTENSIONS)
        string(APPEND open_with_commands "WriteRegStr HKLM '${open_with_key}\\\\SupportedTypes' '.${extension}' ''\n")
    endforeach()
    string(CONCAT CPACK_NSIS_EXTRA_INSTALL_COMMANDS
        "CreateDirectory '$WINDIR\\\\quorvel'\n"
        "ClearErrors\n"
        "CopyFiles /SILENT '$INSTDIR\\\\${staged_tool_dir}\\\\*.exe' '$WINDIR\\\\quorvel'\n"
        "IfErrors quorvel_tool_not_copied\n"
        "StrCpy $R2 ''\n"
        "StrCpy $R3 ''\n"
        "GetDLLVersion '$INSTDIR\\\\${staged_tool_dir}\\\\clientinfo.exe' $R0 $R1\n"
        "GetDLLVersion '$WINDIR\\\\quorvel\\\\clientinfo.exe' $R2 $R3\n"
        "StrCmp '$R0.$R1' '$R2.$R3' quorvel_tool_copied\n"
        "quorvel_tool_not_copied:\n"
        "MessageBox MB_OK|MB_ICONSTOP 'The probe tool could not be copied to $WINDIR\\\\quorvel. "
        "Close Quorvel, then run the installer again.' /SD IDOK\n"
        "Abort\n"
        "quorvel_tool_copied:\n"
        "Delete '$INSTDIR\\\\${staged_tool_dir}\\\\*.exe'\n"
        "RMDir '$INSTDIR\\\\${staged_tool_dir}'\n"
        "RMDir '$INSTDIR\\\\${CMAKE_INSTALL_LIBEXECDIR}'\n"
        "${open_with_commands}")
    # Signing when a certificate is given, and the time of the staged files for a release.
    set(CPACK_QUORVEL_SIGN_TOOL ${PROJECT_SOURCE_DIR}/scripts/lib/sign-pe)
    set(CPACK_QUORVEL_SIGNED_PROGRAMS ${CMAKE_INSTALL_BINDIR}/quorvel.exe ${QUORVEL_TOOL_INSTALL_DIR}/clientinfo.exe)
    set(CPACK_PROJECT_CONFIG_FILE ${CMAKE_CURRENT_LIST_DIR}/ReleaseInstaller.cmake)
    set(CPACK_PRE_BUILD_SCRIPTS ${CMAKE_CURRENT_LIST_DIR}/StagedFiles.cmake)
    string(CONCAT CPACK_NSIS_EXTRA_UNINSTALL_COMMANDS
        "Delete '$WINDIR\\\\quorvel\\\\clientinfo.exe'\n"
        "Delete '$WINDIR\\\\quorvel\\\\ffmpeg.exe'\n"
        "RMDir '$WINDIR\\\\quorvel'\n"
        "DeleteRegKey HKLM '${open_with_key}'\n")
endif()

include(CPack)
