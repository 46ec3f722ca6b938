# Sourced by scripts/package.sh and scripts/test.sh.
# packager_configure DIR [CMAKE-ARGS...]: configures DIR as a packager would:
# no preset, a Release build with Debian's own compiler and linker flags
# (dpkg-buildflags: hardening, optimisation), warnings shown but not errors
# unless HOROMI_WERROR=ON, compiled through ccache unless HOROMI_CCACHE=OFF.
packager_configure() {
    local dir=$1 cflags cxxflags ldflags
    shift
    export DEB_BUILD_MAINT_OPTIONS=hardening=+all
    # Given on the command line, not through the environment, so that a build
    # folder configured before follows them too.
    cflags="$(dpkg-buildflags --get CFLAGS) $(dpkg-buildflags --get CPPFLAGS)"
    cxxflags="$(dpkg-buildflags --get CXXFLAGS) $(dpkg-buildflags --get CPPFLAGS)"
    ldflags="$(dpkg-buildflags --get LDFLAGS)"
    cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Release \
        -DCMAKE_C_FLAGS="$cflags" -DCMAKE_CXX_FLAGS="$cxxflags" \
        -DCMAKE_EXE_LINKER_FLAGS="$ldflags" \
        -DHOROMI_WERROR="${HOROMI_WERROR:-OFF}" -DHOROMI_CCACHE="${HOROMI_CCACHE:-ON}" \
        "$@" >/dev/null
}
