#!/usr/bin/env bash
# The shipped DLL carries no debug sections and no symbol table (the export table stays).
set -u
dll=$1
objdump=${OBJDUMP:-x86_64-w64-mingw32-objdump}
headers=$("$objdump" -h "$dll") || { echo "FAIL: cannot read $dll"; exit 1; }
status=0
debug=$(echo "$headers" | awk '$2 ~ /^\.debug/ { print $2 }')
if [ -n "$debug" ]; then
  echo "FAIL: debug sections: $(echo $debug)"; status=1
fi
symbols=$("$objdump" -t "$dll" | grep -c '^\[' || true)
if [ "$symbols" != 0 ]; then
  echo "FAIL: $symbols symbols in the symbol table"; status=1
fi
[ $status -eq 0 ] && echo "no debug sections, no symbol table"
exit $status
