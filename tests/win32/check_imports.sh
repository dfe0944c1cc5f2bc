#!/bin/sh
# Dravin.exe must run on a clean Windows: it imports from the system's own
# DLLs only (no MinGW runtime DLL), and it is a GUI program, not a console one.
# Usage: check_imports.sh <objdump> <Dravin.exe>
set -eu
objdump=$1
exe=$2
headers=$("$objdump" -p "$exe")
status=0

echo "$headers" | grep -q '^Subsystem[[:space:]]*00000002' || {
  echo "not a GUI program:"; echo "$headers" | grep '^Subsystem'; status=1; }

dlls=$(echo "$headers" | sed -n 's/^[[:space:]]*DLL Name: //p' | tr 'A-Z' 'a-z' | sort -u)
echo "imports:" $dlls
for dll in $dlls; do
  case $dll in
    kernel32.dll|user32.dll|gdi32.dll|comdlg32.dll|shell32.dll|msvcrt.dll|advapi32.dll) ;;
    *) echo "imports a DLL that is not part of Windows: $dll"; status=1 ;;
  esac
done
for dll in user32.dll gdi32.dll comdlg32.dll shell32.dll; do
  echo "$dlls" | grep -qx "$dll" || { echo "does not import $dll"; status=1; }
done
exit $status
