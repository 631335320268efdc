# Installs the program with its probe tool, in the layout the program expects, and what desktops
# need to list it in their menus with its icon.
install(TARGETS quorvel RUNTIME DESTINATION bin)
if(NOT WIN32)
    # Earlier versions installed the tool as a link to ffmpeg; the script takes its place.
    install(CODE "
        set(tool \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${QUORVEL_TOOL_DIR}/clientinfo\")
        if(IS_SYMLINK \"\${tool}\")
            file(REMOVE \"\${tool}\")
        endif()
    ")
    install(PROGRAMS ${CMAKE_BINARY_DIR}/${QUORVEL_TOOL_DIR}/clientinfo DESTINATION ${QUORVEL_TOOL_DIR})

    install(FILES resources/org.example.Quorvel.desktop DESTINATION share/applications)
    install(FILES resources/org.example.Quorvel.metainfo.xml DESTINATION share/metainfo)
    install(DIRECTORY ${PROJECT_BINARY_DIR}/resources/hicolor DESTINATION share/icons)
    install(FILES resources/quorvel.svg DESTINATION share/icons/hicolor/scalable/apps
            RENAME org.example.Quorvel.svg)
    install(FILES LICENSE DESTINATION share/doc/quorvel RENAME copyright)
endif()
