# Installs the program with its probe tool, in the layout the program expects. On Linux also what
# desktops need to list it in their menus with its icon; on Windows also the Qt and MinGW runtime
# DLLs and the Qt plugins the program loads, so that the installed folder runs as it is.
install(TARGETS quorvel RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
if(NOT WIN32)
    # Earlier versions installed the tool as a link to ffmpeg; the script takes its place.
    install(CODE "
        set(tool \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${QUORVEL_TOOL_INSTALL_DIR}/clientinfo\")
        if(IS_SYMLINK \"\${tool}\")
            file(REMOVE \"\${tool}\")
        endif()
    ")
    install(PROGRAMS ${CMAKE_BINARY_DIR}/probe-tool/clientinfo DESTINATION ${QUORVEL_TOOL_INSTALL_DIR})

    # The menu entry and the software-centre file name the kinds of file Quorvel opens
    # (cmake/MediaTypes.cmake), so that file managers offer it under "Open With".
    string(JOIN ";" QUORVEL_DESKTOP_MIME_TYPES ${QUORVEL_MEDIA_TYPES} "")
    list(TRANSFORM QUORVEL_MEDIA_TYPES REPLACE "^(.+)$" "    <mediatype>\\1</mediatype>" OUTPUT_VARIABLE media_type_lines)
    string(JOIN "\n" QUORVEL_METAINFO_MEDIA_TYPES ${media_type_lines})
    configure_file(resources/org.example.Quorvel.desktop.in ${PROJECT_BINARY_DIR}/share/org.example.Quorvel.desktop @ONLY)
    configure_file(resources/org.example.Quorvel.metainfo.xml.in ${PROJECT_BINARY_DIR}/share/org.example.Quorvel.metainfo.xml
                   @ONLY)
    install(FILES ${PROJECT_BINARY_DIR}/share/org.example.Quorvel.desktop DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/applications)
    install(FILES ${PROJECT_BINARY_DIR}/share/org.example.Quorvel.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/metainfo)
    install(DIRECTORY ${PROJECT_BINARY_DIR}/resources/hicolor DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/icons)
    install(FILES resources/quorvel.svg DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/icons/hicolor/scalable/apps
            RENAME org.example.Quorvel.svg)
    # Debian's name for a package's licence.
    install(FILES LICENSE DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/quorvel RENAME copyright)
    # The manual page and the changelog go in gzip-compressed, as Debian keeps them; gzip -n leaves
    # the name and time out of the header, so that the same text gives the same bytes.
    configure_file(resources/quorvel.1 ${PROJECT_BINARY_DIR}/man/quorvel.1 @ONLY)
    set(docs_dir ${PROJECT_BINARY_DIR}/compressed-docs)
    foreach(doc ${PROJECT_BINARY_DIR}/man/quorvel.1 ${PROJECT_SOURCE_DIR}/resources/changelog)
        cmake_path(GET doc FILENAME name)
        add_custom_command(OUTPUT ${docs_dir}/${name}.gz
            COMMAND ${CMAKE_COMMAND} -E make_directory ${docs_dir}
            COMMAND sh -c "gzip -9nc \"$1\" >\"$2\"" sh ${doc} ${docs_dir}/${name}.gz
            DEPENDS ${doc}
            VERBATIM)
        list(APPEND compressed_docs ${docs_dir}/${name}.gz)
    endforeach()
    add_custom_target(quorvel_docs ALL DEPENDS ${compressed_docs})
    install(FILES ${docs_dir}/quorvel.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
    install(FILES ${docs_dir}/changelog.gz DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/quorvel)
else()
    # The tool and the FFmpeg it runs; the installer moves them into the Windows folder.
    install(TARGETS clientinfo RUNTIME DESTINATION ${QUORVEL_TOOL_INSTALL_DIR})
    if(QUORVEL_PROBE_TOOL)
        install(PROGRAMS ${QUORVEL_PROBE_TOOL} DESTINATION ${QUORVEL_TOOL_INSTALL_DIR} RENAME ffmpeg.exe)
    else()
        message(WARNING "No FFmpeg for Windows was given (-DQUORVEL_PROBE_TOOL=/path/to/ffmpeg.exe): "
                        "the installed probe tool will have nothing to run.")
    endif()

    set(qt_dlls $<TARGET_FILE:Qt6::Core> $<TARGET_FILE:Qt6::Gui> $<TARGET_FILE:Qt6::Widgets>)
    set(runtime_dlls)
    foreach(dll libstdc++-6.dll libgcc_s_seh-1.dll libwinpthread-1.dll)
        execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=${dll}
            OUTPUT_VARIABLE dll_path OUTPUT_STRIP_TRAILING_WHITESPACE)
        if(NOT IS_ABSOLUTE "${dll_path}" OR NOT EXISTS "${dll_path}")
            message(FATAL_ERROR "The compiler does not know where ${dll} is")
        endif()
        list(APPEND runtime_dlls ${dll_path})
    endforeach()
    install(FILES ${qt_dlls} ${runtime_dlls} DESTINATION ${CMAKE_INSTALL_BINDIR})
    # Qt looks for its plugins in folders named by kind beside the executable.
    install(FILES $<TARGET_FILE:Qt6::QWindowsIntegrationPlugin> DESTINATION ${CMAKE_INSTALL_BINDIR}/platforms)
    install(FILES $<TARGET_FILE:Qt6::QWindowsVistaStylePlugin> DESTINATION ${CMAKE_INSTALL_BINDIR}/styles)
    install(FILES $<TARGET_FILE:Qt6::QICOPlugin> DESTINATION ${CMAKE_INSTALL_BINDIR}/imageformats)
    # The DLLs are no targets of ours, so an install with --strip (and CPack) strips them here.
    install(CODE "
        if(CMAKE_INSTALL_DO_STRIP)
            file(GLOB_RECURSE dlls \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/*.dll\")
            foreach(dll IN LISTS dlls)
                execute_process(COMMAND \"${CMAKE_STRIP}\" --strip-unneeded \"\${dll}\")
            endforeach()
        endif()
    ")
    # Where Windows programs keep their licence.
    install(FILES LICENSE DESTINATION . RENAME LICENSE.txt)
endif()
