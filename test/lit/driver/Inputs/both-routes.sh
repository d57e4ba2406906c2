#!/bin/sh
# both-routes.sh COMPILER DIR FILE...: compiles each P4 file directly and
# through "--toJSON" and "--fromJSON", and names each file whose two
# pipeline descriptions differ in more than the "program" member (the input
# path, which is the IR file on the second route).
compiler=$1
dir=$2
shift 2
status=0
for f in "$@"; do
    "$compiler" --toJSON "$dir/ir.json" -o "$dir/direct.json" "$f" &&
        "$compiler" --fromJSON "$dir/ir.json" -o "$dir/reloaded.json" || {
        echo "FAILED: $f"
        status=1
        continue
    }
    grep -v '^  "program" : ' "$dir/direct.json" > "$dir/a.json"
    grep -v '^  "program" : ' "$dir/reloaded.json" > "$dir/b.json"
    if cmp -s "$dir/a.json" "$dir/b.json"; then
        echo "same: $(basename "$f")"
    else
        echo "DIFFERENT: $f"
        diff "$dir/a.json" "$dir/b.json" | head -20
        status=1
    fi
done
exit $status
