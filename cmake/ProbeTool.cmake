# quorvel_write_probe_tool(ffmpeg output): writes the probe tool, a shell script that runs the
# given ffmpeg, to output, executable. Used at configure time and by CPack on the staged files.
function(quorvel_write_probe_tool ffmpeg output)
    # Single quotes keep any character of the path; a quote in it is closed, escaped and reopened.
    string(REPLACE "'" "'\\''" quoted "${ffmpeg}")
    set(QUORVEL_FFMPEG_QUOTED "'${quoted}'")
    configure_file(${CMAKE_CURRENT_FUNCTION_LIST_DIR}/clientinfo.in ${output} @ONLY
        FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
endfunction()
