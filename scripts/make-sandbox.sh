#!/usr/bin/env bash
# make-sandbox.sh PREFIX: lays out a Wine-style prefix as on a machine with Bravilon VESK2
# installed. An existing sandbox is kept as it is, so a second run meets the installed files.
set -euo pipefail

prefix="$1"
install="$prefix/drive_c/Program Files (x86)/XKQ Tessmarin/Bravilon/VESK2"
config="$prefix/drive_c/users/$(id -un)/AppData/Roaming/Tessmarin/Bravilon/VESK2"

mkdir -p "$prefix/dosdevices" "$install/Plates" "$install/Help" "$config"
[ -e "$prefix/dosdevices/c:" ] || ln -s ../drive_c "$prefix/dosdevices/c:"
if [ ! -e "$config/VESK2.ini" ]; then
    printf '[General]\r\nLanguage=en\r\nPlateNames=,A24K-01 - VESK Standard Plate 24/Quarnel/A24K-01-0100.PlateDefinition\r\nLastPlate=0\r\n' >"$config/VESK2.ini"
fi
