// Member access on headers, unions, structs, stacks, externs and enums, and
// indexing of stacks and tuples.
// RUN: %not %typecheck-driver %s 2>&1 | FileCheck %s

header H { bit<8> f; }
header_union U { H h; }
struct S { bit<8> f; H h; }
enum Color { Red }
extern E { E(); void m(in bit<8> x); }
parser P(inout H[2] st, inout bit<8> x) {
    state start {
        st.next.f = 1;
        x = st.last.f;
        st.push_front(1);
// CHECK-DAG: members.p4([[# @LINE-1]]): {{.*}}error: st.push_front: 'push_front' and 'pop_front' for stacks cannot be used in a parser
        transition accept;
    }
}
control C(inout H h, inout U u, inout S s, in H ih, inout H[2] st, inout bit<8> x,
          inout tuple<bit<8>, bool> tup, inout bit<32> n, inout bit<8>[2] bytes) {
    E() e;
    apply {
        bool v = h.isValid() && u.isValid();
        h.setValid();
        h.setInvalid();
        e.m(x);
        x = s.f + s.h.f + st[1].f;
        n = st.size;
        st.pop_front(1);
        x = tup[0];
        x = (bit<8>)h.minSizeInBytes();
        ih.setValid();
// CHECK-DAG: members.p4([[# @LINE-1]]): {{.*}}error: ih.setValid: must be applied to a left-value
        u.setValid();
// CHECK-DAG: members.p4([[# @LINE-1]]): {{.*}}error: Field setValid is not a member of header_union U
        x = s.g;
// CHECK-DAG: members.p4([[# @LINE-1]]): {{.*}}error: Field g is not a member of structure struct S
        x = h.g;
// CHECK-DAG: members.p4([[# @LINE-1]]): {{.*}}error: Field g is not a member of header H
        e.m();
// CHECK-DAG: members.p4([[# @LINE-1]]): {{.*}}error: e.m: extern E does not have method matching this call
        x = st.next.f;
// CHECK-DAG: members.p4([[# @LINE-1]]): {{.*}}error: st.next: 'last', and 'next' for stacks can only be used in a parser
        n = st.lastIndex;
// CHECK-DAG: members.p4([[# @LINE-1]]): {{.*}}error: st.lastIndex: 'lastIndex' for stacks can only be used in a parser
        n = bytes.size;
// CHECK-DAG: members.p4([[# @LINE-1]]): {{.*}}error: bytes.size: 'size' can only be used on header stacks
        Color c = Color.Blue;
// CHECK-DAG: members.p4([[# @LINE-1]]): {{.*}}error: Color.Blue: Invalid enum tag
        x = x.f;
// CHECK-DAG: members.p4([[# @LINE-1]]): {{.*}}error: Cannot extract field f from x which has type bit<8>
        x = tup[x];
// CHECK-DAG: members.p4([[# @LINE-1]]): {{.*}}error: Tuple index x must be constant
        x = tup[2];
// CHECK-DAG: members.p4([[# @LINE-1]]): {{.*}}error: Tuple index 2 larger than tuple size 2
        x = x[0];
// CHECK-DAG: members.p4([[# @LINE-1]]): {{.*}}error: Indexing x[0] applied to non-array and non-tuple type bit<8>
        x = st[true].f;
// CHECK-DAG: members.p4([[# @LINE-1]]): {{.*}}error: Array index true must be an integer, but it has type bool
    }
}
// CHECK: 15 errors encountered
