// REQUIRES: p4include
// The bodies of the known annotations are parsed before every other pass;
// "name", "deprecated" and "noWarn" then carry exactly one string, a name
// not an empty one.
// RUN: %not %qzm-pna %s 2>&1 | FileCheck --implicit-check-not=error: %s
// An annotation that takes no arguments, given one, stops the run at once.
// RUN: %not %qzm-pna -DEMPTY %s 2>&1 | FileCheck --check-prefix=EMPTY --implicit-check-not=error: %s
// A body that does not parse gives the syntax error.
// RUN: %not %qzm-pna -DSYNTAX %s 2>&1 | FileCheck --check-prefix=SYNTAX %s
// Well-formed bodies and unknown annotations pass without a word.
// RUN: %qzm-toy -DGOOD %s 2>&1 | FileCheck --allow-empty --check-prefix=QUIET %s
// A key-value name on declarations the program leaves unused, which are
// warned about (by name) before the annotations are checked.
// RUN: %not %qzm-pna -DKEYVALUE %s 2>&1 | FileCheck --check-prefix=KV --implicit-check-not=error: %s
// QUIET-NOT: {{.}}
#include <core.p4>

#if defined(EMPTY)
// EMPTY: annotations.p4([[@LINE+1]]): [--Werror=overlimit] error: @hidden should not have any arguments
@hidden(1) extern void e1();
#elif defined(SYNTAX)
// SYNTAX: annotations.p4([[@LINE+1]]):syntax error
@length(1 +) extern void e2();
#elif defined(GOOD)
@hidden @pkginfo(name = "n", version = "1") @field_list(1, 2)
@name("x") @foo(any tokens ] here) @noWarn("unused") @deprecated("text")
extern void ok();
@name[".y"] extern void ok2();
// "priority" is read on table entries only; elsewhere its body is free text.
@priority(high, low) extern void ok3();
#elif defined(KEYVALUE)
// KV: annotations.p4([[@LINE+4]]): [--Wwarn=unused] warning: 'T_t' is unused
// KV: annotations.p4([[@LINE+4]]): [--Wwarn=unused] warning: 'a1' is unused
// KV: annotations.p4([[@LINE+2]]): [--Werror=invalid] error: @name: annotation must have exactly 1 argument
// KV: annotations.p4([[@LINE+2]]): [--Werror=invalid] error: @name: annotation must have exactly 1 argument
@name[k=1] type bit<8> T_t;
@name[k="x"] action a1() { }
#else
// CHECK: annotations.p4([[@LINE+1]]): [--Werror=type-error] error: 1: @name annotation's value must be a string
@name(1) extern void g1();
// CHECK: annotations.p4([[@LINE+1]]): [--Werror=invalid] error: @name: annotation must have exactly 1 argument
@name["x", "y"] extern void g2();
// CHECK: annotations.p4([[@LINE+2]]): [--Werror=invalid] error: @noWarn: annotation must have exactly 1 argument
// CHECK: annotations.p4([[@LINE+1]]): [--Werror=type-error] error: 3: @noWarn annotation's value must be a string
@noWarn[3, "x"] extern void g3();
// CHECK: annotations.p4([[@LINE+1]]): [--Werror=invalid] error: @deprecated: annotation must have exactly 1 argument
@deprecated[] extern void g4();
// CHECK: annotations.p4([[@LINE+1]]): [--Werror=invalid] error: "": @name annotation's value must not be an empty name
@name("") extern void g5();
// CHECK: annotations.p4([[@LINE+1]]): [--Werror=invalid] error: ".": @name annotation's value must not be an empty name
@name(".") extern void g6();
// A named constant is folded before the check: quoted as written, not at
// its declaration as the folded 8w1.
const bit<8> K = 1;
// CHECK: annotations.p4([[@LINE+1]]): [--Werror=type-error] error: @name(K): @name annotation's value must be a string
@name(K) extern void g7();
#endif

package Main();
Main() main;
