# What the Windows installer owes the components it ships besides Quorvel: FFmpeg, Qt and the
# runtime of the MinGW-w64 toolchain. Their licence texts are taken from the source trees the
# Windows builds of FFmpeg and Qt were made from (scripts/windows hands over their folders) and,
# for the toolchain's runtime, from the copyright files of the Debian packages that hold it.
# THIRD-PARTY.txt names each component with its version, its licence and where its exact source
# is. Included by Packaging.cmake on Windows, after Install.cmake has set runtime_dlls to the
# MinGW-w64 runtime DLLs it installs; sets QUORVEL_LICENCE_PAGE, the text of the installer's
# licence page.

set(QUORVEL_QT_SOURCE "" CACHE PATH "The qt6-base source tree that Qt for Windows was built from")
set(QUORVEL_QT_CONFIGURE "" CACHE STRING "The arguments Qt for Windows was configured with")
set(QUORVEL_QT_CHANGE "" CACHE STRING "The command that changed Qt's source before it was built")
set(QUORVEL_FFMPEG_SOURCE "" CACHE PATH "The ffmpeg source tree that QUORVEL_PROBE_TOOL was built from")

set(licences_dir licenses)
set(third_party_staging ${PROJECT_BINARY_DIR}/third-party)
file(REMOVE_RECURSE ${third_party_staging})

# quorvel_debian_package_source(PACKAGE VERSION): sets <PACKAGE>_upstream_version (7:5.1.9-0+deb12u1
# -> 5.1.9, 6.4.2+dfsg-10 -> 6.4.2) and <PACKAGE>_source, which says where the exact source of
# version VERSION of Debian's source package PACKAGE can be had.
function(quorvel_debian_package_source package version)
    string(REGEX REPLACE "^[0-9]+:" "" upstream "${version}")
    string(REGEX REPLACE "-[^-]*$" "" upstream "${upstream}")
    string(REGEX REPLACE "[+~].*" "" upstream "${upstream}")
    string(REPLACE ":" "%3A" url_version "${version}")
    string(REPLACE "+" "%2B" url_version "${url_version}")
    string(CONCAT source "Debian 12 source package ${package} ${version}\n"
        "            (apt-get source ${package}=${version}, or\n"
        "            https://snapshot.debian.org/package/${package}/${url_version}/)")
    set(${package}_upstream_version ${upstream} PARENT_SCOPE)
    set(${package}_source "${source}" PARENT_SCOPE)
endfunction()

# quorvel_debian_source(TREE_VARIABLE PACKAGE): the same for the Debian source package PACKAGE
# unpacked in the folder TREE_VARIABLE names, whose version its changelog gives (a tree of another
# package is an error).
function(quorvel_debian_source tree_variable package)
    set(tree "${${tree_variable}}")
    if(NOT EXISTS "${tree}/debian/changelog")
        message(FATAL_ERROR "${tree_variable} (\"${tree}\") is not an unpacked Debian source package of ${package}")
    endif()
    file(STRINGS "${tree}/debian/changelog" first LIMIT_COUNT 1)
    if(NOT first MATCHES "^([^ ]+) \\(([^)]+)\\)" OR NOT CMAKE_MATCH_1 STREQUAL package)
        message(FATAL_ERROR "${tree} holds no source of ${package}: its changelog begins \"${first}\"")
    endif()
    quorvel_debian_package_source(${package} ${CMAKE_MATCH_2})
    set(${package}_upstream_version ${${package}_upstream_version} PARENT_SCOPE)
    set(${package}_source "${${package}_source}" PARENT_SCOPE)
endfunction()

set(third_party_list "")
set(licence_page_list "")
# quorvel_third_party(NAME VERSION LICENCE FOLDER LINE...): one component for THIRD-PARTY.txt,
# whose licence texts are in licenses/FOLDER; the LINEs are the rest of its entry (with no
# semicolon, which would split a line in two).
function(quorvel_third_party name version licence folder)
    string(JOIN "\n" entry
        "${name} ${version}"
        "  Licence:  ${licence}"
        "  Texts:    ${licences_dir}\\${folder}"
        ${ARGN})
    set(third_party_list "${third_party_list}\n${entry}\n" PARENT_SCOPE)
    set(licence_page_list ${licence_page_list} "${name} ${version} (${licence})" PARENT_SCOPE)
endfunction()

# FFmpeg: the licence it was configured for, as each of its libraries states it in ffmpeg.exe.
if(QUORVEL_PROBE_TOOL)
    quorvel_debian_source(QUORVEL_FFMPEG_SOURCE ffmpeg)
    file(STRINGS "${QUORVEL_PROBE_TOOL}" ffmpeg_licences REGEX "^lib[a-z]+ license: ")
    list(TRANSFORM ffmpeg_licences REPLACE "^lib[a-z]+ license: " "")
    list(REMOVE_DUPLICATES ffmpeg_licences)
    if(NOT ffmpeg_licences STREQUAL "LGPL version 2.1 or later")
        message(FATAL_ERROR "${QUORVEL_PROBE_TOOL} says its licence is \"${ffmpeg_licences}\": the installer "
                            "ships an FFmpeg configured for the LGPL 2.1 or later only, with no GPL or non-free part")
    endif()
    file(STRINGS "${QUORVEL_PROBE_TOOL}" ffmpeg_version REGEX "^FFmpeg version " LIMIT_COUNT 1)
    file(STRINGS "${QUORVEL_FFMPEG_SOURCE}/VERSION" source_version)
    if(NOT ffmpeg_version STREQUAL "FFmpeg version ${source_version}")
        message(FATAL_ERROR "${QUORVEL_PROBE_TOOL} (${ffmpeg_version}) was not built from "
                            "${QUORVEL_FFMPEG_SOURCE} (${source_version})")
    endif()
    # The line `ffmpeg -version` prints with its configure arguments.
    file(STRINGS "${QUORVEL_PROBE_TOOL}" ffmpeg_configuration REGEX "^%sconfiguration: " LIMIT_COUNT 1)
    string(REGEX REPLACE "^%s" "" ffmpeg_configuration "${ffmpeg_configuration}")
    file(COPY "${QUORVEL_FFMPEG_SOURCE}/COPYING.LGPLv2.1" "${QUORVEL_FFMPEG_SOURCE}/LICENSE.md"
        DESTINATION ${third_party_staging}/FFmpeg)
    quorvel_third_party(FFmpeg ${source_version} "GNU LGPL version 2.1 or later" FFmpeg
        "  Files:    <Windows folder>\\quorvel\\ffmpeg.exe (C:\\Windows\\quorvel), one program with FFmpeg's"
        "            libraries linked in"
        "  Source:   ${ffmpeg_source}, unchanged"
        "  Built:    with MinGW-w64 (below), ${ffmpeg_configuration}")
endif()

# Qt: LGPL 3, which is written as additions to the GPL 3, and the licences of the third-party code
# built into the modules and plugins the installer ships.
quorvel_debian_source(QUORVEL_QT_SOURCE qt6-base)
if(NOT qt6-base_upstream_version VERSION_EQUAL Qt6Core_VERSION)
    message(FATAL_ERROR "Qt ${Qt6Core_VERSION} was not built from ${QUORVEL_QT_SOURCE} (${qt6-base_upstream_version})")
endif()
file(COPY "${QUORVEL_QT_SOURCE}/LICENSES/LGPL-3.0-only.txt" "${QUORVEL_QT_SOURCE}/LICENSES/GPL-3.0-only.txt"
    DESTINATION ${third_party_staging}/Qt)

# The entries of Qt's qt_attribution.json files for the code that Qt Core, Gui and Widgets and the
# qwindows, qwindowsvistastyle and qico plugins hold, as scripts/lib/windows-deps.sh configures
# them (bundled zlib, PCRE2, double-conversion, FreeType, HarfBuzz and libpng, PDF writing and
# Markdown on). Left out is code for other systems (forkfd, Cocoa, Android, WebAssembly, XCB, ARM),
# for modules and plugins that are not built or not shipped (D-Bus, Network, Test, OpenGL, Vulkan,
# the JPEG plugin) and for Qt's build tools.
set(qt_attribution_ids
    blake2 doubleconversion easing md4 md5 pcre2 pcre2-sljit rfc6234 sha1 sha3_endian sha3_keccak
    siphash tinycbor unicode-character-database unicode-cldr zlib
    aglfn freetype freetype-bdf freetype-pcf freetype-zlib grayraster harfbuzz-ng
    icc-sRGB-color-profile libpng md4c smooth-scaling-algorithm webgradients xserverhelper)
set(qt_notices "")
set(qt_found_ids "")
file(GLOB_RECURSE attribution_files "${QUORVEL_QT_SOURCE}/*/qt_attribution.json")
foreach(attribution_file IN LISTS attribution_files)
    get_filename_component(attribution_dir "${attribution_file}" DIRECTORY)
    file(READ "${attribution_file}" json)
    string(JSON json_type TYPE "${json}")
    if(json_type STREQUAL "OBJECT")
        set(json "[${json}]")
    endif()
    string(JSON last LENGTH "${json}")
    math(EXPR last "${last} - 1")
    foreach(index RANGE ${last})
        string(JSON entry GET "${json}" ${index})
        string(JSON id GET "${entry}" Id)
        if(NOT id IN_LIST qt_attribution_ids)
            continue()
        endif()
        if(id IN_LIST qt_found_ids)
            message(FATAL_ERROR "Two attributions of ${id} in ${QUORVEL_QT_SOURCE}")
        endif()
        list(APPEND qt_found_ids ${id})
        set(notice "")
        foreach(field Name Version QtUsage Homepage Copyright License)
            string(JSON value ERROR_VARIABLE missing GET "${entry}" ${field})
            if(NOT missing)
                string(APPEND notice "${field}: ${value}\n")
            endif()
        endforeach()
        set(texts "")
        foreach(field CopyrightFile LicenseFile LicenseFiles)
            string(JSON value_type ERROR_VARIABLE missing TYPE "${entry}" ${field})
            if(missing)
                continue()
            elseif(value_type STREQUAL "ARRAY")
                string(JSON last_text LENGTH "${entry}" ${field})
                math(EXPR last_text "${last_text} - 1")
                foreach(text_index RANGE ${last_text})
                    string(JSON text GET "${entry}" ${field} ${text_index})
                    list(APPEND texts "${text}")
                endforeach()
            else()
                string(JSON text GET "${entry}" ${field})
                list(APPEND texts "${text}")
            endif()
        endforeach()
        foreach(text IN LISTS texts)
            file(READ "${attribution_dir}/${text}" content)
            string(APPEND notice "\n${content}")
        endforeach()
        string(APPEND qt_notices "\n------------------------------------------------------------------------------\n${notice}")
        # FreeType's licence asks for a credit with the year of its release.
        if(id STREQUAL "freetype")
            string(JSON freetype_copyright GET "${entry}" Copyright)
            string(REGEX MATCHALL "20[0-9][0-9]" freetype_years "${freetype_copyright}")
            list(SORT freetype_years)
            list(POP_BACK freetype_years freetype_year)
        endif()
    endforeach()
endforeach()
foreach(id IN LISTS qt_attribution_ids)
    if(NOT id IN_LIST qt_found_ids)
        message(FATAL_ERROR "No attribution of ${id} in ${QUORVEL_QT_SOURCE}")
    endif()
endforeach()
file(WRITE ${third_party_staging}/Qt/third-party-notices.txt
    "Third-party code in Qt ${Qt6Core_VERSION} as Quorvel for Windows ships it (Qt Core, Gui and Widgets, and\n"
    "the plugins qwindows, qwindowsvistastyle and qico), each under its own licence, from the\n"
    "qt_attribution.json files of Qt's source.\n\n"
    "FreeType, and the rasterizer taken from it, are used under the FreeType License (FTL):\n"
    "Portions of this software are copyright (c) ${freetype_year} The FreeType Project (www.freetype.org).\n"
    "All rights reserved.\n"
    "${qt_notices}")
quorvel_third_party(Qt ${Qt6Core_VERSION} "GNU LGPL version 3" Qt
    "            (the LGPL adds to the GNU GPL version 3, whose text is there too). The third-party"
    "            code these modules hold is under its own licences, listed with their texts in"
    "            ${licences_dir}\\Qt\\third-party-notices.txt"
    "  Files:    bin\\Qt6*.dll, and the plugins in bin\\platforms, bin\\styles and bin\\imageformats"
    "  Source:   ${qt6-base_source}, with one change, made by the command"
    "            ${QUORVEL_QT_CHANGE}"
    "  Built:    with MinGW-w64 (below) and CMake: cmake -S <source> -G Ninja"
    "            -DCMAKE_TOOLCHAIN_FILE=<cmake/mingw-w64-x86_64.cmake of Quorvel's source>"
    "            ${QUORVEL_QT_CONFIGURE}")

# The MinGW-w64 runtime, by the Debian source package it comes from: the DLLs installed beside the
# program, and the same libraries linked into the programs (static for clientinfo.exe and
# ffmpeg.exe, which need no DLL). The copyright file of GCC's packages leaves the GPL's text to
# Debian's common licences.
set(gcc-mingw-w64_name "GCC runtime libraries")
set(gcc-mingw-w64_licence "GNU GPL version 3 or later with the GCC Runtime Library Exception 3.1")
set(gcc-mingw-w64_folder GCC)
set(gcc-mingw-w64_texts /usr/share/common-licenses/GPL-3)
set(gcc-mingw-w64_linked "libgcc and libstdc++, as far as they use them, into clientinfo.exe and ffmpeg.exe")
set(mingw-w64_name "MinGW-w64 runtime")
set(mingw-w64_licence "ZPL 2.1, MIT and others, as its copyright file details")
set(mingw-w64_folder MinGW-w64)
set(mingw-w64_texts "")
set(mingw-w64_linked "winpthreads into clientinfo.exe and ffmpeg.exe, the C run-time start-up code into every program and DLL")
set(runtime_packages "")
foreach(dll IN LISTS runtime_dlls)
    file(REAL_PATH "${dll}" dll)
    get_filename_component(dll_name "${dll}" NAME)
    execute_process(COMMAND dpkg-query -S "${dll}" OUTPUT_VARIABLE owner RESULT_VARIABLE failed)
    if(failed OR NOT owner MATCHES "^([^:]+): ")
        message(FATAL_ERROR "No Debian package holds ${dll}")
    endif()
    set(package ${CMAKE_MATCH_1})
    execute_process(COMMAND dpkg-query -W "-f=\${source:Package}|\${source:Version}|\${Built-Using}" ${package}
        OUTPUT_VARIABLE fields COMMAND_ERROR_IS_FATAL ANY)
    string(REPLACE "|" ";" fields "${fields}")
    list(GET fields 0 source_package)
    if(NOT DEFINED ${source_package}_name)
        message(FATAL_ERROR "${dll_name} comes from Debian's ${source_package}, whose licence this build does not know")
    endif()
    if(source_package IN_LIST runtime_packages)
        string(APPEND ${source_package}_files ", bin\\${dll_name}")
        continue()
    endif()
    list(APPEND runtime_packages ${source_package})
    set(${source_package}_files "bin\\${dll_name}")
    list(GET fields 1 source_version)
    quorvel_debian_package_source(${source_package} ${source_version})
    set(${source_package}_version ${${source_package}_upstream_version})
    # GCC's runtime is built from the source of GCC itself, which Debian names as Built-Using.
    list(GET fields 2 built_using)
    if(built_using MATCHES "^([^ ]+) \\(= ([^)]+)\\)$")
        quorvel_debian_package_source(${CMAKE_MATCH_1} ${CMAKE_MATCH_2})
        set(${source_package}_version ${${CMAKE_MATCH_1}_upstream_version})
        string(APPEND ${source_package}_source ",\n            built from the ${${CMAKE_MATCH_1}_source}")
    endif()
    set(folder ${third_party_staging}/${${source_package}_folder})
    file(MAKE_DIRECTORY ${folder})
    file(COPY_FILE /usr/share/doc/${package}/copyright ${folder}/copyright)
    foreach(text IN LISTS ${source_package}_texts)
        file(COPY ${text} DESTINATION ${folder})
    endforeach()
endforeach()
foreach(source_package IN LISTS runtime_packages)
    quorvel_third_party("${${source_package}_name}" ${${source_package}_version} "${${source_package}_licence}"
        ${${source_package}_folder}
        "  Files:    ${${source_package}_files}"
        "  Linked:   ${${source_package}_linked}"
        "  Source:   ${${source_package}_source}")
endforeach()

set(third_party_file ${PROJECT_BINARY_DIR}/THIRD-PARTY.txt)
configure_file(${CMAKE_CURRENT_LIST_DIR}/THIRD-PARTY.txt.in ${third_party_file} @ONLY)
list(JOIN licence_page_list ";\n" licence_page_list)
file(READ ${PROJECT_SOURCE_DIR}/LICENSE licence)
set(QUORVEL_LICENCE_PAGE ${PROJECT_BINARY_DIR}/installer-licence.txt)
# The note first, where the page shows it without scrolling; its lines are left to the page to wrap.
file(WRITE ${QUORVEL_LICENCE_PAGE} "Quorvel is under the MIT licence below. Quorvel for Windows also bundles these components of others, each under its own licence:
${licence_page_list}.
THIRD-PARTY.txt in the installation folder says where their source is; their licence texts are in its ${licences_dir} folder.

${licence}")

install(FILES ${third_party_file} DESTINATION .)
install(DIRECTORY ${third_party_staging}/ DESTINATION ${licences_dir})
