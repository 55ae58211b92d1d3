#!/usr/bin/env bash
# Opens the window's form in Qt Designer with the plugin, saves it as
# Designer writes it, and checks that the saved form builds the same window
# and that every widget kept its stored box.
# Usage: designer_roundtrip.sh <designer-session> <plugin-root> <form.ui> <designerplugin_test>
set -euo pipefail
session=$1 plugins=$2 form=$3 test=$4
saved=$(mktemp --suffix=.ui)
trap 'rm -f "$saved"' EXIT
"$session" "$plugins" "$form" "$saved"
QUILLMERE_DESIGNER_SAVED_FORM=$saved QT_QPA_PLATFORM=offscreen "$test" \
  formBuildsTheUicWindow savedFormKeepsEveryGeometry
