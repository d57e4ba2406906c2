// REQUIRES: p4-parser, p4include
// A struct field, a tuple component or an array element holds a value, so its
// type must have values: a match kind (only written in a table's key), a
// string, a list, void and `_` have none, and externs, packets and blocks are
// instances. Each is a type error where the type is written, before any later
// pass meets a field or an element without a type.
// RUN: %not %qzm-pna %s 2>&1 | FileCheck %s --implicit-check-not="Compiler Bug"
// RUN: %not %qzm-pna %s 2>&1 | FileCheck --check-prefix=FINE %s
#include <core.p4>
extern E { E(); }
struct Gen<T> { T f; }
control Ct();

struct KindField { match_kind k; }
// CHECK-DAG: valueless-fields-and-elements.p4([[# @LINE-1]]): {{.*}}error: Field 'k' of 'struct KindField' cannot have type 'match_kind'
struct InstanceArrayField { E[2] e; }
// CHECK-DAG: valueless-fields-and-elements.p4([[# @LINE-1]]): {{.*}}error: Field 'e' of 'struct InstanceArrayField' cannot have type 'E[2]'
struct KindTupleField { tuple<match_kind> t; }
// CHECK-DAG: valueless-fields-and-elements.p4([[# @LINE-1]]): {{.*}}error: match_kind: not supported as a tuple field
typedef tuple<bit<8>, string> StringTuple;
// CHECK-DAG: valueless-fields-and-elements.p4([[# @LINE-1]]): {{.*}}error: string: not supported as a tuple field
typedef tuple<void> VoidTuple;
// CHECK-DAG: valueless-fields-and-elements.p4([[# @LINE-1]]): {{.*}}error: void: not supported as a tuple field
typedef tuple<_> DontcareTuple;
// CHECK-DAG: valueless-fields-and-elements.p4([[# @LINE-1]]): {{.*}}error: _: not supported as a tuple field
typedef tuple<list<bit<8>>> ListTuple;
// CHECK-DAG: valueless-fields-and-elements.p4([[# @LINE-1]]): {{.*}}error: list<bit<8>>: not supported as a tuple field
typedef tuple<packet_in> PacketTuple;
// CHECK-DAG: valueless-fields-and-elements.p4([[# @LINE-1]]): {{.*}}error: packet_in: not supported as a tuple field
typedef tuple<Ct> ControlTuple;
// CHECK-DAG: valueless-fields-and-elements.p4([[# @LINE-1]]): {{.*}}error: Ct: not supported as a tuple field
typedef tuple<E[2]> InstanceArrayTuple;
// CHECK-DAG: valueless-fields-and-elements.p4([[# @LINE-1]]): {{.*}}error: E[2]: not supported as a tuple field
typedef match_kind[2] KindArray;
// CHECK-DAG: valueless-fields-and-elements.p4([[# @LINE-1]]): {{.*}}error: match_kind: not supported as an array element
typedef string[2] StringArray;
// CHECK-DAG: valueless-fields-and-elements.p4([[# @LINE-1]]): {{.*}}error: string: not supported as an array element
typedef list<bit<8>>[2] ListArray;
// CHECK-DAG: valueless-fields-and-elements.p4([[# @LINE-1]]): {{.*}}error: list<bit<8>>: not supported as an array element

control C(in tuple<match_kind> p) {
// CHECK-DAG: valueless-fields-and-elements.p4([[# @LINE-1]]): {{.*}}error: match_kind: not supported as a tuple field
    action a(out tuple<bit<8>, match_kind> t) { }
// CHECK-DAG: valueless-fields-and-elements.p4([[# @LINE-1]]): {{.*}}error: match_kind: not supported as a tuple field
    apply {
        packet_out[2] packets;
// CHECK-DAG: valueless-fields-and-elements.p4([[# @LINE-1]]): {{.*}}error: packets: cannot declare variables of type 'packet_out[2]' (consider using an instantiation)
        E[2] externs;
// CHECK-DAG: valueless-fields-and-elements.p4([[# @LINE-1]]): {{.*}}error: externs: cannot declare variables of type 'E[2]' (consider using an instantiation)
    }
}
// The types that hold values stay allowed.
struct Fine { bit<8>[2] bytes; tuple<bit<8>, bool> pair; error e; bool[3] flags; Gen<bit<8>> g; }
typedef tuple<bit<8>, Fine> FineTuple;
// FINE-NOT: error: {{.*}}Fine
