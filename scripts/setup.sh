#!/usr/bin/env bash
# Installs what the build needs on a Debian 12 machine: system packages, JUCE 8.0.6 and the
# VST3 validator sources, both taken from Debian's source packages and cached outside the repo.
# Quick when everything is already there. Prints the cache folder's path on its last line.
set -euo pipefail

DEPS="${VORLAK_DEPS_DIR:-$HOME/.cache/vorlak-q7}"
JUCE_VERSION="8.0.6+ds-2"
VST3SDK_VERSION="3.7.10.14+~4.13.3"

PACKAGES=(
    cmake ninja-build g++ clang pkg-config ccache dpkg-dev
    zlib1g-dev libpng-dev libjpeg-dev
    libasound2-dev libjack-jackd2-dev libfreetype-dev libfontconfig1-dev libx11-dev libxcomposite-dev
    libxcursor-dev libxext-dev libxinerama-dev libxrandr-dev libxrender-dev
    libgtest-dev libgmock-dev libbenchmark-dev libclang-rt-14-dev
    xvfb xauth x11-utils python3
)

sudo_if_needed() { if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi; }

missing=()
for p in "${PACKAGES[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
    echo "setup: installing ${missing[*]}" >&2
    sudo_if_needed apt-get update -qq
    sudo_if_needed env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${missing[@]}" >&2
fi

juce_dir="$DEPS/src/juce-8.0.6"
vst3_dir="$DEPS/src/vst3sdk"

if [ ! -f "$juce_dir/CMakeLists.txt" ] || [ ! -f "$vst3_dir/CMakeLists.txt" ]; then
    mkdir -p "$DEPS/apt/lists/partial" "$DEPS/apt/cache/archives/partial" "$DEPS/src"
    # A private source list for trixie's source packages, derived from the system's own list.
    awk 'BEGIN{RS="";ORS="\n\n"} !/security/' /etc/apt/sources.list.d/debian.sources \
        | sed -e 's/^Types: .*/Types: deb-src/' -e 's/^Suites: .*/Suites: trixie/' > "$DEPS/trixie-src.sources"
    APTO=(-o "Dir::Etc::sourcelist=$DEPS/trixie-src.sources" -o Dir::Etc::sourceparts=-
          -o "Dir::State::Lists=$DEPS/apt/lists" -o "Dir::Cache=$DEPS/apt/cache")
    apt-get "${APTO[@]}" update -qq >&2

    if [ ! -f "$juce_dir/CMakeLists.txt" ]; then
        echo "setup: fetching JUCE $JUCE_VERSION" >&2
        (cd "$DEPS/src" && apt-get "${APTO[@]}" source --download-only "juce=$JUCE_VERSION" >&2)
        rm -rf "$juce_dir"
        (cd "$DEPS/src" && dpkg-source -x "juce_$JUCE_VERSION.dsc" juce-8.0.6 >&2)
    fi

    if [ ! -f "$vst3_dir/CMakeLists.txt" ]; then
        echo "setup: fetching the VST3 SDK $VST3SDK_VERSION (for the validator)" >&2
        # The archive lacks this version's .dsc and debian tarball, so apt fails after fetching
        # the orig tarballs (which it has checked); those are all we need.
        (cd "$DEPS/src" && apt-get "${APTO[@]}" source --download-only "vst3sdk=$VST3SDK_VERSION-4" >&2) || true
        for c in "" -base -cmake -pluginterfaces -public-sdk -vstgui4; do
            f="$DEPS/src/vst3sdk_$VST3SDK_VERSION.orig$c.tar.gz"
            if [ ! -f "$f" ]; then
                echo "setup: $f is missing: Debian's vst3sdk $VST3SDK_VERSION source could not be fetched" >&2
                exit 1
            fi
        done
        rm -rf "$vst3_dir.tmp" && mkdir -p "$vst3_dir.tmp"
        tar xzf "$DEPS/src/vst3sdk_$VST3SDK_VERSION.orig.tar.gz" -C "$vst3_dir.tmp" --strip-components=1
        for c in base cmake pluginterfaces public-sdk vstgui4; do
            mkdir -p "$vst3_dir.tmp/$c"
            tar xzf "$DEPS/src/vst3sdk_$VST3SDK_VERSION.orig-$c.tar.gz" -C "$vst3_dir.tmp/$c" --strip-components=1
        done
        ln -sfn public-sdk "$vst3_dir.tmp/public.sdk"
        rm -rf "$vst3_dir" && mv "$vst3_dir.tmp" "$vst3_dir"
    fi
fi

# Steinberg's validator, built once into the cache.
validator="$DEPS/build/vst3sdk/bin/Release/validator"
if [ ! -x "$validator" ]; then
    echo "setup: building the VST3 validator" >&2
    cmake -S "$vst3_dir" -B "$DEPS/build/vst3sdk" -G Ninja -DCMAKE_BUILD_TYPE=Release \
        -DSMTG_ENABLE_VSTGUI_SUPPORT=OFF -DSMTG_ENABLE_VST3_PLUGIN_EXAMPLES=OFF \
        -DSMTG_ENABLE_VST3_HOSTING_EXAMPLES=OFF -DSMTG_ADD_VST3_UTILITIES=OFF \
        -DSMTG_RUN_VST_VALIDATOR=OFF -DSMTG_CREATE_PLUGIN_LINK=OFF >&2
    ninja -C "$DEPS/build/vst3sdk" validator >&2
fi

echo "$DEPS"
