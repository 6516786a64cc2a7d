#!/usr/bin/env bash
# The DLL a user drops into the plug-in folder: one export, only system DLLs imported, and no
# printf-family function taken from the system msvcrt (whose "%g" and NaN texts differ).
set -u
dll=$1
objdump=${OBJDUMP:-x86_64-w64-mingw32-objdump}
dump=$("$objdump" -p "$dll") || { echo "FAIL: cannot read $dll"; exit 1; }
status=0

exports=$(echo "$dump" | sed -n '/\[Ordinal\/Name Pointer\] Table/,/^$/p' | grep -E '^\s*\[ *[0-9]+\]' | awk '{print $NF}')
if [ "$exports" != "_mod_descrip" ]; then
  echo "FAIL: exports are: $(echo $exports)"; status=1
fi

dlls=$(echo "$dump" | awk '/DLL Name:/ {print toupper($3)}' | sort -u)
for d in $dlls; do
  case "$d" in
    KERNEL32.DLL|USER32.DLL|MSVCRT.DLL|UCRTBASE.DLL|API-MS-WIN-CRT-*) ;;
    *) echo "FAIL: imports $d"; status=1 ;;
  esac
done

printfs=$(echo "$dump" | awk '
  /DLL Name:/ { crt = (toupper($3) ~ /^(MSVCRT|UCRTBASE|API-MS-WIN-CRT)/) }
  crt && NF >= 3 && $1 ~ /^[0-9a-f]+$/ { print $NF }' |
  grep -E '^_*(v|s|sn|f|vs|vsn|vf|_vsn|_sn)?w?printf(_s|_l|_p)?$|^_*(v)?s(n)?printf|^__stdio_common_v.*printf' || true)
if [ -n "$printfs" ]; then
  echo "FAIL: printf family taken from the system C runtime: $(echo $printfs)"; status=1
fi

[ $status -eq 0 ] && echo "one export (_mod_descrip); imports: $(echo $dlls); no printf family from the system C runtime"
exit $status
