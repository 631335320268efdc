# What the Windows build of Quorvel stands on: the MinGW-w64 toolchain, Wine and NSIS from Debian,
# and Qt and FFmpeg for Windows built from Debian's own source packages. Qt and FFmpeg go into a
# cache folder outside the checkout, one folder per version and recipe, so that later runs on the
# same machine reuse them. Sourced, not run; needs $project_dir.

# shellcheck source=apt.sh
source "$project_dir/scripts/lib/apt.sh"

windows_cache=${QUORVEL_WINDOWS_CACHE:-/var/cache/quorvel-windows}
# Cache folders made elsewhere by this recipe, each as NAME.tar.xz beside a SHA256SUMS file.
windows_prepared=${QUORVEL_WINDOWS_DEPS:-$project_dir/../shared/windows-deps}
windows_toolchain=$project_dir/cmake/mingw-w64-x86_64.cmake
windows_jobs=${QUORVEL_WINDOWS_JOBS:-$(nproc)}

windows_packages=(
  g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64
  wine wine64 nsis dpkg-dev
)

# Our list of Debian's source archives, without its extension (.sources or .list).
windows_source_list=/etc/apt/sources.list.d/quorvel-deb-src

windows_log() { printf '[windows %(%H:%M:%S)T] %s\n' -1 "$*" >&2; }
windows_fail() { windows_log "FAILED: $*"; exit 1; }

# Installs the cross toolchain, Wine and NSIS, and lets apt fetch source packages.
windows_setup() {
  bash "$project_dir/scripts/setup"
  local missing=()
  mapfile -t missing < <(apt_missing "${windows_packages[@]}")
  # Source packages come from the same archives as the binary ones: a list of our own names them,
  # and the system's lists stay as they are.
  local update=
  if ! grep -rqsE '^(deb-src|Types:.*deb-src)' /etc/apt/sources.list /etc/apt/sources.list.d; then
    if [[ -f /etc/apt/sources.list.d/debian.sources ]]; then
      sed 's/^Types: deb$/Types: deb-src/' /etc/apt/sources.list.d/debian.sources >"$windows_source_list.sources"
    else
      sed -n 's/^deb /deb-src /p' /etc/apt/sources.list >"$windows_source_list.list"
    fi
    update=1
  fi
  if [[ ${#missing[@]} -gt 0 ]]; then
    windows_log "installing: ${missing[*]}"
    apt_install "${missing[@]}" || windows_fail "apt-get could not install ${missing[*]}"
  elif [[ -n $update ]]; then
    windows_log "reading Debian's source lists"
    apt_get update -qq || windows_fail "apt-get update"
  fi
  mkdir -p "$windows_cache"
}

# windows_source_version PACKAGE: the Debian version of the source package apt would fetch, such
# as 5.1.9-0+deb12u1.
windows_source_version() {
  local dsc
  dsc=$(apt-get source --print-uris -qq "$1" | awk '$2 ~ /\.dsc$/ { print $2; exit }')
  [[ -n $dsc ]] || windows_fail "no source package $1 in apt's lists"
  dsc=${dsc%.dsc}
  echo "${dsc#*_}"
}

# windows_source PACKAGE: unpacks Debian's source of PACKAGE under the cache (once for each of its
# versions, so that an update of the package is built) and prints the folder.
windows_source() {
  local package=$1 dir
  dir=$windows_cache/src/$1_$(windows_source_version "$1")
  if [[ ! -f $dir/.complete ]]; then
    rm -rf "$dir" && mkdir -p "$dir"
    (cd "$dir" && apt-get source -qq "$package" >"$dir.log" 2>&1) || windows_fail "apt-get source $package (see $dir.log)"
    touch "$dir/.complete"
  fi
  local unpacked
  unpacked=$(find "$dir" -mindepth 1 -maxdepth 1 -type d -name "$package-*" | head -n 1)
  [[ -n $unpacked ]] || windows_fail "no unpacked source in $dir"
  echo "$unpacked"
}

# The upstream part of a Debian version: 6.4.2+dfsg-10 -> 6.4.2, 7:5.1.6-0+deb12u1 -> 5.1.6.
windows_upstream() { local v=${1#*:}; v=${v%-*}; echo "${v%%+*}"; }

windows_recipe_hash() { sha256sum | cut -c1-12; }

# windows_unpack_prepared FOLDER: when the prepared archives hold FOLDER (a cache folder's name,
# recipe hash included) and SHA256SUMS vouches for it, unpacks it into the cache and succeeds;
# otherwise says why where it matters and fails, and the caller builds.
windows_unpack_prepared() {
  local name=$1 archive=$windows_prepared/$1.tar.xz sums=$windows_prepared/SHA256SUMS expected actual unpacked
  [[ -f $archive ]] || return 1
  expected=$(awk -v file="$name.tar.xz" '$2 == file || $2 == "*" file { print $1 }' "$sums" 2>/dev/null)
  actual=$(sha256sum "$archive" | cut -d' ' -f1)
  if [[ -z $expected || $expected != "$actual" ]]; then
    windows_log "$archive does not match its line in $sums: building instead"
    return 1
  fi
  windows_log "unpacking $archive into $windows_cache"
  unpacked=$(mktemp -d "$windows_cache/.unpack.XXXXXX")
  if ! tar -C "$unpacked" -xJf "$archive" || [[ ! -f $unpacked/$name/.complete ]]; then
    rm -rf "$unpacked"
    windows_log "$archive holds no complete $name: building instead"
    return 1
  fi
  rm -rf "${windows_cache:?}/$name"
  mv "$unpacked/$name" "$windows_cache/$name"
  rm -rf "$unpacked"
}

# windows_pack_prepared DIR: writes the cache folders of the current recipe (windows_qt and
# windows_ffmpeg_dir) as archives into DIR, with their SHA256SUMS.
windows_pack_prepared() {
  local dir=$1 folder names=()
  mkdir -p "$dir"
  for folder in "$windows_qt" "$windows_ffmpeg_dir"; do
    [[ -f $folder/.complete ]] || windows_fail "no complete $folder to pack"
    windows_log "packing $folder into $dir/${folder##*/}.tar.xz"
    tar -C "$windows_cache" --sort=name --mtime=@0 --owner=0 --group=0 --numeric-owner -cf - "${folder##*/}" |
      xz -6 -T1 >"$dir/${folder##*/}.tar.xz" || windows_fail "packing $folder"
    names+=("${folder##*/}.tar.xz")
  done
  (cd "$dir" && sha256sum -- "${names[@]}" >SHA256SUMS)
  windows_log "packed: $(cd "$dir" && xargs <SHA256SUMS)"
}

# Qt for Windows: Core, Gui, Widgets, Test and the plugins Quorvel uses, linked against Debian's
# native Qt for its host tools (moc, rcc, uic), which must be the same version.
windows_qt_args=(
  -DCMAKE_BUILD_TYPE=Release -DBUILD_SHARED_LIBS=ON
  -DQT_HOST_PATH=/usr -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake
  -DQT_BUILD_EXAMPLES=OFF -DQT_BUILD_TESTS=OFF
  -DFEATURE_testlib=ON
  -DFEATURE_network=OFF -DFEATURE_sql=OFF -DFEATURE_dbus=OFF -DFEATURE_printsupport=OFF
  -DFEATURE_concurrent=OFF -DFEATURE_xml=OFF -DFEATURE_opengl=OFF -DFEATURE_vulkan=OFF
  -DFEATURE_icu=OFF -DFEATURE_zstd=OFF -DFEATURE_openssl=OFF
  # Without Direct2D, DirectWrite 3 leaves qwindows.dll with an undefined font database class.
  -DFEATURE_direct2d=OFF -DFEATURE_directwrite3=OFF
  # Debian's source has no wintab and MinGW no wintab.h.
  -DFEATURE_tabletevent=OFF
  # Qt's own copies, so that nothing for Windows is needed from the host.
  -DFEATURE_system_zlib=OFF -DFEATURE_system_png=OFF -DFEATURE_system_jpeg=OFF
  -DFEATURE_system_freetype=OFF -DFEATURE_system_harfbuzz=OFF -DFEATURE_system_pcre2=OFF
  -DFEATURE_system_doubleconversion=OFF
)

# Qt 6.4.2's Windows platform plugin uses its dynamic OpenGL loader even with OpenGL off: that
# one use is made to depend on OpenGL as well. A Perl substitution, so that it applies once.
windows_qt_patch='s/#if QT_CONFIG\(dynamicgl\)\n    return QOpenGLStaticContext/#if QT_CONFIG(dynamicgl) && QT_CONFIG(opengl)\n    return QOpenGLStaticContext/'
windows_qt_patched=src/plugins/platforms/windows/qwindowswindow.cpp

# Builds Qt for Windows if the cache has none for this version and recipe, nor the prepared
# archives; sets windows_qt, and
# windows_qt_source to the source it is built from.
windows_build_qt() {
  local host_version version hash
  host_version=$(dpkg-query -W -f='${Version}' qt6-base-dev-tools)
  version=$(windows_upstream "$host_version")
  hash=$( (printf '%s\n' "$host_version" "${windows_qt_args[@]}" "$windows_qt_patch"; cat "$windows_toolchain") |
    windows_recipe_hash)
  windows_qt=$windows_cache/qt-$version-$hash
  # The source also when Qt is cached: the installer ships the licences from it.
  [[ $(windows_source_version qt6-base) == "${host_version#*:}" ]] ||
    windows_fail "Qt's source package is not the version of the host tools ($host_version)"
  windows_qt_source=$(windows_source qt6-base)
  [[ -f $windows_qt/.complete ]] && return 0
  # Qt's CMake files name the toolchain file inside the folder by its path: a prepared Qt serves
  # only where it was made.
  if windows_unpack_prepared "${windows_qt##*/}"; then
    grep -qF "\"$windows_qt/mingw-w64-x86_64.cmake\"" "$windows_qt/lib/cmake/Qt6/qt.toolchain.cmake" && return 0
    windows_log "the prepared Qt was made for another cache folder: building instead"
    rm -rf "$windows_qt"
  fi

  local src=$windows_qt_source build=$windows_cache/qt-build-$hash log=$windows_cache/qt-$version-$hash.log start=$SECONDS
  perl -0pi -e "$windows_qt_patch" "$src/$windows_qt_patched"
  windows_log "building Qt $version for Windows into $windows_qt (log: $log)"
  rm -rf "$build" "$windows_qt"
  mkdir -p "$windows_qt"
  # Qt's installed toolchain file loads the one it was configured with: keep that beside it.
  cp "$windows_toolchain" "$windows_qt/mingw-w64-x86_64.cmake"
  {
    cmake -S "$src" -B "$build" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$windows_qt/mingw-w64-x86_64.cmake" \
      -DCMAKE_INSTALL_PREFIX="$windows_qt" "${windows_qt_args[@]}" &&
      nice -n 19 cmake --build "$build" -j "$windows_jobs" &&
      cmake --install "$build"
  } >"$log" 2>&1 || windows_fail "Qt for Windows (see $log)"
  rm -rf "$build"
  touch "$windows_qt/.complete"
  windows_log "Qt for Windows built in $((SECONDS - start)) s"
}

# FFmpeg for Windows, only what probing a file needs: every demuxer, parser and decoder and the
# file protocol; one static ffmpeg.exe that needs no DLL beside it.
windows_ffmpeg_args=(
  --target-os=mingw32 --arch=x86_64 --cross-prefix=x86_64-w64-mingw32-
  --enable-static --disable-shared --extra-ldflags=-static --pkg-config=false
  --disable-autodetect --disable-everything --disable-network --disable-doc --disable-debug
  --disable-programs --enable-ffmpeg
  --enable-demuxers --enable-parsers --enable-decoders --enable-protocol=file
  --disable-x86asm
)

# Builds FFmpeg for Windows if the cache has none for this version and recipe, nor the prepared
# archives; sets windows_ffmpeg_dir to its folder, windows_ffmpeg to the ffmpeg.exe and
# windows_ffmpeg_source to the source it is built from.
windows_build_ffmpeg() {
  local src version hash dir log start=$SECONDS
  windows_ffmpeg_source=$(windows_source ffmpeg)
  src=$windows_ffmpeg_source
  version=$(windows_upstream "${src##*/ffmpeg-}")
  # The source's folder names the Debian version: a security update of the package is a new build.
  hash=$( (printf '%s\n' "${src#"$windows_cache"/src/}" "${windows_ffmpeg_args[@]}") | windows_recipe_hash)
  dir=$windows_cache/ffmpeg-$version-$hash
  windows_ffmpeg_dir=$dir
  windows_ffmpeg=$dir/bin/ffmpeg.exe
  [[ -f $dir/.complete ]] && return 0
  windows_unpack_prepared "${dir##*/}" && return 0

  local build=$windows_cache/ffmpeg-build-$hash
  log=$dir.log
  windows_log "building FFmpeg $version for Windows into $dir (log: $log)"
  rm -rf "$build" "$dir"
  mkdir -p "$build"
  (
    cd "$build" &&
      nice -n 19 "$src/configure" --prefix="$dir" "${windows_ffmpeg_args[@]}" &&
      nice -n 19 make -j "$windows_jobs" &&
      make install &&
      x86_64-w64-mingw32-strip "$windows_ffmpeg"
  ) >"$log" 2>&1 || windows_fail "FFmpeg for Windows (see $log)"
  rm -rf "$build"
  touch "$dir/.complete"
  windows_log "FFmpeg for Windows built in $((SECONDS - start)) s"
}

# windows_configure_quorvel SOURCE_DIR BUILD_DIR [CMAKE_ARGUMENTS...]: configures Quorvel's source in
# SOURCE_DIR for Windows (Release, CMake preset "windows") against the Qt and FFmpeg above, in
# BUILD_DIR. Needs windows_build_qt and windows_build_ffmpeg first.
windows_configure_quorvel() {
  local source_dir=$1 build_dir=$2
  shift 2
  # The installer's licences come from the source trees, and its note on the source from the recipes.
  QUORVEL_WINDOWS_QT=$windows_qt QUORVEL_WINDOWS_FFMPEG=$windows_ffmpeg \
    QUORVEL_WINDOWS_QT_SOURCE=$windows_qt_source QUORVEL_WINDOWS_FFMPEG_SOURCE=$windows_ffmpeg_source \
    QUORVEL_WINDOWS_QT_CONFIGURE="${windows_qt_args[*]}" \
    QUORVEL_WINDOWS_QT_CHANGE="perl -0pi -e '$windows_qt_patch' $windows_qt_patched" \
    cmake -S "$source_dir" --preset windows -B "$build_dir" "$@" >/dev/null
}

# windows_make_installer BUILD_DIR: the installer of what BUILD_DIR built; sets windows_installer to it.
windows_make_installer() {
  (cd "$1" && nice -n 19 cpack -G NSIS >cpack.log 2>&1) || windows_fail "cpack (see $1/cpack.log)"
  windows_installer=$(find "$1" -maxdepth 1 -name 'Quorvel-*-win64.exe' -newer "$1/CMakeCache.txt" | head -n 1)
  [[ -n $windows_installer ]] || windows_fail "cpack made no installer in $1"
  windows_log "installer: $windows_installer ($(du -k "$windows_installer" | cut -f1) KiB)"
}

# windows_build_quorvel SOURCE_DIR BUILD_DIR [CMAKE_ARGUMENTS...]: builds Quorvel's source in
# SOURCE_DIR for Windows in BUILD_DIR, and makes its installer; sets windows_installer to it.
windows_build_quorvel() {
  windows_log "building Quorvel for Windows in $2"
  windows_configure_quorvel "$@"
  nice -n 19 cmake --build "$2" -- --quiet
  windows_make_installer "$2"
}
