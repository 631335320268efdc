# The kinds of file that desktops may offer to open with Quorvel, made from the patterns of the Load
# File dialog (shell/mediapatterns.h) so that the two cannot drift apart:
# - QUORVEL_MEDIA_EXTENSIONS: each extension of those patterns once, in lower case, in their order
#   (what Windows' "Open with" list takes);
# - QUORVEL_MEDIA_TYPES: the MIME types of those extensions, sorted, each once (what Linux desktop
#   entries and AppStream files take).
# Every extension of the patterns has a line in the table below, so that a pattern added to the
# dialog stops the configure step until it is given its types here; a line whose extension the
# patterns lack stops it too. The types are the shared MIME database's names for those extensions,
# with the kinds that file managers tell from a file's contents (Vorbis, FLAC, Opus, Speex and
# Theora in Ogg); an extension without a type of its own there has none here.
set(quorvel_media_type_table
    WAV=audio/x-wav WAVE=audio/x-wav MP3=audio/mpeg WMA=audio/x-ms-wma AAC=audio/aac AC3=audio/ac3
    FLAC=audio/flac ALAC= M4A=audio/mp4 MID=audio/midi MKA=audio/x-matroska MP2=audio/mp2 MPA=audio/mpeg
    MPC=audio/x-musepack APE=audio/x-ape OFR=
    OGG=audio/ogg,audio/x-vorbis+ogg,audio/x-flac+ogg,audio/x-speex+ogg,video/ogg,video/x-theora+ogg
    RA=audio/vnd.rn-realaudio WV=audio/x-wavpack TTA=audio/x-tta DTS=audio/vnd.dts G726= GSM=audio/x-gsm
    AIF=audio/x-aiff AIFF=audio/x-aiff AIFC=audio/x-aifc AU=audio/basic SND=audio/basic PCM= DSP= COOK= DCA=
    IMC= OPUS=audio/ogg,audio/x-opus+ogg OGA=audio/ogg,audio/x-vorbis+ogg,audio/x-flac+ogg,audio/x-speex+ogg
    M4B=audio/x-m4b CAF= WEBA= SPX=audio/x-speex,audio/x-speex+ogg AMR=audio/AMR W64= EAC3= TAK=
    DSF=audio/x-dsf
    AVI=video/x-msvideo MPG=video/mpeg MPEG=video/mpeg WMV=video/x-ms-wmv MP4=video/mp4 M4V=video/mp4
    3GP=video/3gpp RMVB=application/vnd.rn-realmedia RM=application/vnd.rn-realmedia FLV=video/x-flv
    SWF=application/vnd.adobe.flash.movie MKV=video/x-matroska H264= WEBM=video/webm MOV=video/quicktime
    VOB=video/mpeg IFO= YUV= AVM= ASF=application/vnd.ms-asf AVS= DAT= OGM=video/x-ogm+ogg TS=video/mp2t
    TP=video/mp2t NSV=video/x-nsv AMV= ASV= FFV= MTS=video/mp2t M2TS=video/mp2t OGV=video/ogg
    MXF=application/mxf 3G2=video/3gpp2 F4V=video/mp4 M2T=video/mp2t MK3D=video/x-matroska-3d DV=video/dv
    Y4M= IVF= HEVC= M2V=video/mpeg WTV=
)

set(patterns_header ${PROJECT_SOURCE_DIR}/shell/mediapatterns.h)
set_property(DIRECTORY ${PROJECT_SOURCE_DIR} APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${patterns_header})
file(READ ${patterns_header} patterns_source)
# The string literals made of patterns alone ("*.WAV;*.WAVE;"); their semicolons make them lists.
string(REGEX MATCHALL "\"(\\*\\.[A-Z0-9]+;)+\"" patterns "${patterns_source}")
list(TRANSFORM patterns REPLACE "^\"?\\*\\.([A-Z0-9]+)$" "\\1" OUTPUT_VARIABLE pattern_extensions)
list(FILTER pattern_extensions INCLUDE REGEX "^[A-Z0-9]+$")
list(REMOVE_DUPLICATES pattern_extensions)
if(NOT pattern_extensions)
    message(FATAL_ERROR "No file patterns found in ${patterns_header}")
endif()

set(table_extensions)
foreach(line IN LISTS quorvel_media_type_table)
    string(REGEX MATCH "^([A-Z0-9]+)=(.*)$" matched "${line}")
    if(NOT matched)
        message(FATAL_ERROR "The media type table's line '${line}' is not EXTENSION=TYPE,TYPE...")
    endif()
    list(APPEND table_extensions ${CMAKE_MATCH_1})
    set(types_of_${CMAKE_MATCH_1} ${CMAKE_MATCH_2})
endforeach()

set(QUORVEL_MEDIA_EXTENSIONS)
set(QUORVEL_MEDIA_TYPES)
foreach(extension IN LISTS pattern_extensions)
    if(NOT extension IN_LIST table_extensions)
        message(FATAL_ERROR "The Load File dialog's pattern *.${extension} has no line in cmake/MediaTypes.cmake: "
                            "add ${extension}= with its MIME types, or with none")
    endif()
    string(TOLOWER ${extension} lower)
    list(APPEND QUORVEL_MEDIA_EXTENSIONS ${lower})
    string(REPLACE "," ";" types "${types_of_${extension}}")
    list(APPEND QUORVEL_MEDIA_TYPES ${types})
endforeach()
foreach(extension IN LISTS table_extensions)
    if(NOT extension IN_LIST pattern_extensions)
        message(FATAL_ERROR "cmake/MediaTypes.cmake gives types for ${extension}, which no pattern of the "
                            "Load File dialog has")
    endif()
endforeach()
list(REMOVE_DUPLICATES QUORVEL_MEDIA_TYPES)
list(SORT QUORVEL_MEDIA_TYPES)
