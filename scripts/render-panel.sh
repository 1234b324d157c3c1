#!/usr/bin/env bash
# Renders the control panel with a signal on the meters to docs/panel.png (shown in the README).
source "$(dirname "$0")/common.sh"

configure_and_build release panel_snapshot
mkdir -p docs
xvfb-run -a -s "-screen 0 1920x1080x24" build/release/tests/panel_snapshot docs/panel.png
echo "Wrote docs/panel.png"
