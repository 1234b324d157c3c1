#!/usr/bin/env bash
# Builds the VST3 plug-in and the standalone program, installs the plug-in to ~/.vst3 and starts
# the standalone program.
source "$(dirname "$0")/common.sh"

configure_and_build release VorlakQ7_VST3 VorlakQ7_Standalone

artefacts="build/release/VorlakQ7_artefacts/Release"
mkdir -p "$HOME/.vst3"
rm -rf "$HOME/.vst3/Vorlak Q7.vst3"
cp -r "$artefacts/VST3/Vorlak Q7.vst3" "$HOME/.vst3/"
echo "Installed $HOME/.vst3/Vorlak Q7.vst3"

if [ -z "${DISPLAY:-}" ]; then
    echo "No display (DISPLAY is not set): cannot start the standalone program." >&2
    echo "It is built at $artefacts/Standalone/Vorlak Q7" >&2
    exit 1
fi

exec "$artefacts/Standalone/Vorlak Q7"
