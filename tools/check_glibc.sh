#!/bin/sh
# Usage: check_glibc.sh OBJDUMP PROGRAM VERSION
# Fails when PROGRAM needs a symbol of a glibc newer than VERSION, the oldest
# C library the README promises the device may have, and names the symbols.
set -eu
"$1" -T "$2" | awk -v program="$2" -v oldest="$3" '
    # Whether version a is newer than version b.
    function newer(a, b,   x, y, i) {
        split(a, x, ".")
        split(b, y, ".")
        for (i = 1; i <= 3; i++)
            if (x[i] + 0 != y[i] + 0)
                return x[i] + 0 > y[i] + 0
        return 0
    }
    match($0, /\(GLIBC_[0-9.]+\)/) {
        version = substr($0, RSTART + 7, RLENGTH - 8)
        if (newer(version, oldest)) {
            print program " needs " $NF " of glibc " version ", newer than " oldest >"/dev/stderr"
            bad = 1
        }
    }
    END { exit bad }'
