// REQUIRES: p4-parser, p4include
// "--top4" dumps the program after each pass whose name matches a pattern
// (ignoring case), one file per pass, numbered in the order written; the
// position of the pass in the list follows "FrontEnd_".
// RUN: rm -rf %t && mkdir -p %t/a %t/b %t/c %t/d
// RUN: %qzm-toy --excludeFrontendPasses RemoveAllUnusedDeclarations,WarnAboutUnusedDeclarations,RemoveRedundantParsers -O0 --top4 frontenddump,LAST --dump %t/a %s
// RUN: ls %t/a | FileCheck --check-prefix=FILES %s
// FILES:      top4-0001-FrontEnd_{{[0-9]+}}_FrontEndDump.p4
// FILES-NEXT: top4-0002-FrontEnd_{{[0-9]+}}_FrontEndLast.p4
// RUN: FileCheck --check-prefix=DUMP %s --input-file %t/a/top4-0002-FrontEnd_*_FrontEndLast.p4
// DUMP:      #include <core.p4>
// DUMP-EMPTY:
// DUMP-NEXT: control C(inout bit<8> x) {

// Two patterns that match one pass write one file.
// RUN: %qzm-toy --excludeFrontendPasses RemoveAllUnusedDeclarations,WarnAboutUnusedDeclarations,RemoveRedundantParsers -O0 --top4 FrontEnd.*Last,FrontEndLast --dump %t/b %s
// RUN: ls %t/b | FileCheck --check-prefix=ONE %s
// ONE:     top4-0001-FrontEnd_{{[0-9]+}}_FrontEndLast.p4
// ONE-NOT: top4-0002

// With "-v" every pass is named and each dump announced on standard error;
// the dump carries IR comments. "--doNotEmitIncludes" prints core.p4 whole.
// RUN: %qzm-toy --excludeFrontendPasses RemoveAllUnusedDeclarations,WarnAboutUnusedDeclarations,RemoveRedundantParsers -O0 -v --doNotEmitIncludes --top4 FrontEndLast --dump %t/c %s 2>&1 | FileCheck --check-prefix=VERBOSE %s
// VERBOSE: FrontEnd_{{[0-9]+}}_PrettyPrint
// VERBOSE: FrontEnd_{{[0-9]+}}_FrontEndLast
// VERBOSE: Writing program to "{{.*}}top4-0001-FrontEnd_{{[0-9]+}}_FrontEndLast.p4"
// RUN: FileCheck --check-prefix=FULL %s --input-file %t/c/top4-0001-FrontEnd_*_FrontEndLast.p4
// FULL-NOT: #include
// FULL:     /* {{$}}
// FULL:     extern packet_in {

// A program read from standard input is dumped under the name "tmp".
// RUN: %qzm-toy --excludeFrontendPasses RemoveAllUnusedDeclarations,WarnAboutUnusedDeclarations,RemoveRedundantParsers -O0 --top4 FrontEndLast --dump %t/d - < %s
// RUN: ls %t/d | FileCheck --check-prefix=STDIN %s
// STDIN: tmp-0001-FrontEnd_{{[0-9]+}}_FrontEndLast.p4

// A malformed pattern is an option error: it is found while the options are
// read, before the input is (a missing file is not reported), and the message
// carries no stack.
// RUN: %not %qzm-pna --top4 "(" --dump %t %t/missing.p4 2>&1 | FileCheck --check-prefix=BAD %s
// RUN: %not %qzm-pna --top4 "ok,*" --dump %t %s 2>&1 | FileCheck --check-prefix=BAD-STAR %s
// BAD:      [--Werror=invalid] error: --top4: invalid pattern "(": {{.+}}
// BAD-NEXT: Use '--help' to see all available options.
// BAD-NOT:  {{.}}
// BAD-STAR:      error: --top4: invalid pattern "*":
// BAD-STAR-NEXT: Use '--help' to see all available options.
// BAD-STAR-NOT:  {{.}}

// Nested repetitions are matched in time polynomial in the pass name (here
// over every pass without a match, then with one); a back-reference, which
// such matching cannot take, is refused with the other malformed patterns.
// RUN: rm -rf %t/e && mkdir -p %t/e
// RUN: %qzm-toy --excludeFrontendPasses RemoveAllUnusedDeclarations,WarnAboutUnusedDeclarations,RemoveRedundantParsers -O0 --top4 "(.*)*#,(a|a)*#" --dump %t/e %s
// RUN: %qzm-toy --excludeFrontendPasses RemoveAllUnusedDeclarations,WarnAboutUnusedDeclarations,RemoveRedundantParsers -O0 --top4 "(.*)*frontend(l|a)*st$" --dump %t/e %s
// RUN: ls %t/e | FileCheck --check-prefix=NESTED %s
// NESTED:     top4-0001-FrontEnd_{{[0-9]+}}_FrontEndLast.p4
// NESTED-NOT: top4-0002
// RUN: %not %qzm-pna --top4 "(a)\1" --dump %t %t/missing.p4 2>&1 | FileCheck --check-prefix=BACKREF %s
// BACKREF:      error: --top4: invalid pattern "(a)\1": {{.+}}
// BACKREF-NEXT: Use '--help' to see all available options.

// An unwritable "--pp" file is an error.
// RUN: %not %qzm-pna --excludeFrontendPasses RemoveAllUnusedDeclarations,WarnAboutUnusedDeclarations,RemoveRedundantParsers -O0 --pp %t/missing/out.p4 %s 2>&1 | FileCheck --check-prefix=PP %s
// PP: Error writing output to file

#include <core.p4>

control C(inout bit<8> x) {
    apply {
        x = x + 1;
    }
}

package Main();
Main() main;
