#!/bin/sh
# check-programs.sh DRIVER INCLUDE FILE...: types each P4 file with DRIVER
# after the preprocessor, and names the files that drew a diagnostic.
driver=$1
include=$2
shift 2
for f in "$@"; do
    out=$(cpp -undef -nostdinc -P -I"$include" "$f" | "$driver" - 2>&1) ||
        echo "FAILED: $f"
    [ -n "$out" ] && printf '%s\n' "$out"
done
echo "checked $#"
exit 0
