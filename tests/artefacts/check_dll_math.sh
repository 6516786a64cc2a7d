#!/usr/bin/env bash
# The DLL's arithmetic is the module's own: no elementary function imported from the C runtime
# (the system msvcrt's acos differs between Windows versions) and no x87 transcendental or
# square-root instruction (mingw-w64's sin, cos and sqrt use them, and fsincos is off by
# hundreds of ulps near multiples of pi/2). Reads the file; needs no symbols, so it holds for
# the stripped DLL that ships too.
set -u
dll=$1
objdump=${OBJDUMP:-x86_64-w64-mingw32-objdump}
imports=$("$objdump" -p "$dll") || { echo "FAIL: cannot read $dll"; exit 1; }
code=$("$objdump" -d "$dll") || { echo "FAIL: cannot disassemble $dll"; exit 1; }
status=0

math=$(echo "$imports" | awk 'NF >= 3 && $1 ~ /^[0-9a-f]+$/ { print $NF }' |
  grep -E '^_*(a?(sin|cos|tan)h?|atan2|sincos|sqrt|cbrt|hypot|exp(2|m1)?|log(2|10|1p)?|pow|floor|ceil|l?l?round|trunc|l?l?rint|nearbyint|fmod|remainder)[fl]?$' || true)
if [ -n "$math" ]; then
  echo "FAIL: math functions imported from the C runtime: $(echo $math)"; status=1
fi

x87=$(echo "$code" | grep -E -o '\bf(sin|cos|sincos|sqrt|ptan|patan|yl2x|yl2xp1|2xm1|prem1?|scale)\b' | sort | uniq -c)
if [ -n "$x87" ]; then
  echo "FAIL: x87 transcendental instructions: $(echo $x87)"; status=1
fi

[ $status -eq 0 ] && echo "no math function from the C runtime, no x87 transcendental instruction"
exit $status
