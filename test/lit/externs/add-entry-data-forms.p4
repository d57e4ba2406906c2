// REQUIRES: p4include, pna-backend
// The action data of add_entry reaches the NIC as a header instance. A
// struct value written in the call, (T){...} or a list given a struct type,
// is passed like a variable of that type: a local of the compiler's holds it,
// assigned where the call is, so that it takes the values read there. A list
// or an empty {} has no struct type: refused at the argument, and nothing is
// written. add_entry_if binds its data the same way before it is refused.
// RUN: rm -rf %t && mkdir -p %t
// RUN: %qzm-pna -DVARIABLE -o %t/variable.json %s
// RUN: %veska-json-check %t/variable.json
// RUN: python3 %S/Inputs/learn_primitives.py %t/variable.json | FileCheck --check-prefix=VARIABLE %s
// RUN: %qzm-pna -DSTRUCT -o %t/struct.json %s
// RUN: %veska-json-check %t/struct.json
// RUN: python3 %S/Inputs/learn_primitives.py %t/struct.json | FileCheck --check-prefix=STRUCT %s
// RUN: %qzm-pna -DEMPTY_STRUCT -o %t/empty-struct.json %s
// RUN: %veska-json-check %t/empty-struct.json
// RUN: python3 %S/Inputs/learn_primitives.py %t/empty-struct.json | FileCheck --check-prefix=EMPTY-STRUCT %s
// RUN: %qzm-pna -DTYPED_LIST -o %t/typed-list.json %s
// RUN: %veska-json-check %t/typed-list.json
// RUN: python3 %S/Inputs/learn_primitives.py %t/typed-list.json | FileCheck --check-prefix=STRUCT %s
// RUN: %not %qzm-pna -DLIST -o %t/list.json %s 2> %t/list.txt
// RUN: test ! -e %t/list.json
// RUN: FileCheck --check-prefix=LIST %s < %t/list.txt
// RUN: %not %qzm-pna -DEMPTY_LIST -o %t/empty-list.json %s 2> %t/empty-list.txt
// RUN: test ! -e %t/empty-list.json
// RUN: FileCheck --check-prefix=EMPTY-LIST %s < %t/empty-list.txt
// RUN: %not %qzm-pna -DCONDITIONAL -o %t/conditional.json %s 2> %t/conditional.txt
// RUN: test ! -e %t/conditional.json
// RUN: FileCheck --check-prefix=CONDITIONAL %s < %t/conditional.txt
#include <core.p4>
#include <pna.p4>

header h_t { bit<8> k; }
struct H { h_t h; }
struct M { bool renew; }
struct E { bit<8> v; }
struct Z { }

parser P(packet_in pkt, out H hdr, inout M m, in pna_main_parser_input_metadata_t istd) {
    state start { pkt.extract(hdr.h); m.renew = hdr.h.k == 1; transition accept; }
}

control C(inout H hdr, inout M m, in pna_main_input_metadata_t istd,
          inout pna_main_output_metadata_t ostd) {
    action hit(bit<8> v) { hdr.h.k = v; }
    action seen() { }
    action learn() {
        hdr.h.k = 3;
#if defined(VARIABLE)
        E e = { v = hdr.h.k };
        add_entry("hit", e, (ExpireTimeProfileId_t)1);
#elif defined(STRUCT)
        add_entry("hit", (E){ v = hdr.h.k }, (ExpireTimeProfileId_t)1);
#elif defined(EMPTY_STRUCT)
        add_entry("seen", (Z){}, (ExpireTimeProfileId_t)1);
#elif defined(TYPED_LIST)
        add_entry<E>("hit", { hdr.h.k }, (ExpireTimeProfileId_t)1);
#elif defined(LIST)
        add_entry("hit", { hdr.h.k }, (ExpireTimeProfileId_t)1);
#elif defined(EMPTY_LIST)
        add_entry("seen", {}, (ExpireTimeProfileId_t)1);
#elif defined(CONDITIONAL)
        add_entry_if(m.renew, "hit", (E){ v = hdr.h.k }, (ExpireTimeProfileId_t)1);
#endif
        hdr.h.k = 4;
    }
    @noWarn("ignore-prop")
    table t {
        key = { hdr.h.k : exact; }
        actions = { @tableonly hit; @tableonly seen; @defaultonly learn; }
        const default_action = learn();
        add_on_miss = true;
        size = 16;
    }
    apply { t.apply(); }
}

control D(packet_out pkt, inout H hdr, in M m, in pna_main_output_metadata_t ostd) {
    apply { pkt.emit(hdr.h); }
}

PNA_NIC(P(), C(), D()) main;

// The data is a header instance, filled with the value hdr.h.k has at the
// call, before the action writes it again.
// VARIABLE: assign h.k 0x03
// VARIABLE-NEXT: assign e_0.v 0x03
// VARIABLE-NEXT: add_entry "hit" header:e_0 0x01
// VARIABLE-NEXT: assign h.k 0x04
// VARIABLE-NEXT: header e_0
// STRUCT: assign h.k 0x03
// STRUCT-NEXT: assign [[DATA:action_params[_0-9]*]].v 0x03
// STRUCT-NEXT: add_entry "hit" header:[[DATA]] 0x01
// STRUCT-NEXT: assign h.k 0x04
// STRUCT-NEXT: header [[DATA]]
// EMPTY-STRUCT: add_entry "seen" header:[[DATA:action_params[_0-9]*]] 0x01
// EMPTY-STRUCT-NEXT: assign h.k 0x04
// EMPTY-STRUCT-NEXT: header [[DATA]]

// LIST: add-entry-data-forms.p4(59): [--Werror=unsupported] error: { hdr.h.k }: add_entry takes its action data as a struct value; pass a variable or an expression of a struct type, not a list or a structure without a type
// LIST-NEXT: add_entry("hit", { hdr.h.k }, (ExpireTimeProfileId_t)1);
// LIST-NEXT: {{^ *}}^^^^^^^^^^^{{$}}
// LIST-NOT: error:
// EMPTY-LIST: add-entry-data-forms.p4(61): [--Werror=unsupported] error: {}: add_entry takes its action data as a struct value; pass a variable or an expression of a struct type, not a list or a structure without a type
// EMPTY-LIST-NEXT: add_entry("seen", {}, (ExpireTimeProfileId_t)1);
// EMPTY-LIST-NEXT: {{^ *}}^^{{$}}
// EMPTY-LIST-NOT: error:
// CONDITIONAL: add-entry-data-forms.p4(63): [--Werror=target-error] error: add_entry_if(m.renew, "hit", (E){ v = hdr.h.k }, (ExpireTimeProfileId_t)1): add_entry_if is not supported on this target
// CONDITIONAL-NOT: error:
