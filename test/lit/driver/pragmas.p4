// Option pragmas: options in the program's text. Those that name files
// are refused, with the option named; the others take effect.
// REQUIRES: p4-parser
// RUN: rm -rf %t && mkdir -p %t && cd %t
// RUN: %not %qzm-pna %s 2>&1 | FileCheck %s
// RUN: %not test -e %t/from-pragma.json

// CHECK: warning: ignoring non-string 2 in @command_line
@command_line(2)
const bit<8> first = 1;

// CHECK: error: Option -o names a file or directory and cannot be given in an option pragma
@command_line("-o", "from-pragma.json")
const bit<8> second = 2;
