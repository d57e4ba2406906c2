// REQUIRES: p4-parser, p4include
// No variable is declared of a type without values (a match kind, a list,
// void), and no argument is passed with one, for instance the result of an
// extern whose type argument is such a type: type errors at the user's line
// rather than expressions the back end has no code for. Nor does a list
// expression that holds a string, a list, a match kind or an instance (which
// the mid end turned into a struct that was refused, under a name of the
// compiler's and at no position or at an include file's).
// RUN: %not %qzm-pna -DLOCAL_KIND %s 2>&1 | FileCheck --check-prefix=LOCAL -DTYPE=match_kind %s
// RUN: %not %qzm-pna -DLOCAL_LIST %s 2>&1 | FileCheck --check-prefix=LOCAL "-DTYPE=list<bit<8>>" %s
// RUN: %not %qzm-pna -DREGISTER_VOID %s 2>&1 | FileCheck --check-prefix=ARG -DTYPE=void %s
// RUN: %not %qzm-pna -DHASH_KIND %s 2>&1 | FileCheck --check-prefix=ARG -DTYPE=match_kind %s
// RUN: %not %qzm-pna -DHASH_LIST %s 2>&1 | FileCheck --check-prefix=ARG "-DTYPE=list<bit<8>>" %s
// RUN: %not %qzm-pna -DKIND_ARGUMENT %s 2>&1 | FileCheck --check-prefix=ARG -DTYPE=match_kind %s
// RUN: %not %qzm-pna -DKIND_INDEX %s 2>&1 | FileCheck --check-prefix=ARG -DTYPE=match_kind %s
// RUN: %not %qzm-pna -DSTRING_IN_LIST %s 2>&1 | FileCheck --check-prefix=ARG "-DTYPE=tuple<bit<8>, string>" %s
// RUN: %not %qzm-pna -DLIST_IN_LIST %s 2>&1 | FileCheck --check-prefix=ARG "-DTYPE=tuple<bit<8>, tuple<bit<8>, list<bit<8>>>>" %s
// RUN: %not %qzm-pna -DKIND_IN_LIST %s 2>&1 | FileCheck --check-prefix=ARG "-DTYPE=tuple<bit<8>, match_kind>" %s
// RUN: %not %qzm-pna -DNESTED_KIND_IN_LIST %s 2>&1 | FileCheck --check-prefix=ARG "-DTYPE=tuple<bit<8>, tuple<match_kind>>" %s
// RUN: %not %qzm-pna -DEXTERN_IN_LIST %s 2>&1 | FileCheck --check-prefix=ARG "-DTYPE=tuple<bit<8>, InternetChecksum>" %s
// RUN: %not %qzm-pna -DHASH_KIND_IN_LIST %s 2>&1 | FileCheck --check-prefix=ARG "-DTYPE=tuple<bit<8>, match_kind>" %s
// RUN: %qzm-pna -o %t.json %s 2>&1 | FileCheck --check-prefix=OK --allow-empty %s
#include <core.p4>
#include <pna.p4>
extern void use<T>(in T x);
struct H { }
struct M { bit<8> m; }
parser P(packet_in pkt, out H hdr, inout M meta, in pna_main_parser_input_metadata_t istd) {
    state start { transition accept; }
}
control C(inout H hdr, inout M meta, in pna_main_input_metadata_t istd,
          inout pna_main_output_metadata_t ostd) {
#if defined(REGISTER_VOID)
    Register<void, bit<8>>(4) r;
#elif defined(HASH_KIND)
    Hash<match_kind>(PNA_HashAlgorithm_t.CRC16) h;
#elif defined(HASH_LIST)
    Hash<list<bit<8>>>(PNA_HashAlgorithm_t.CRC16) h;
#elif defined(KIND_INDEX)
    Counter<bit<32>, match_kind>(4, PNA_CounterType_t.PACKETS) c;
#elif defined(EXTERN_IN_LIST)
    InternetChecksum() ck;
#elif defined(HASH_KIND_IN_LIST)
    Hash<bit<8>>(PNA_HashAlgorithm_t.CRC16) h;
#endif
    apply {
#if defined(LOCAL_KIND)
        match_kind w;
        use(w);
#elif defined(LOCAL_LIST)
        list<bit<8>> w;
        use(w);
#elif defined(REGISTER_VOID)
        use(r.read(0));
#elif defined(HASH_KIND) || defined(HASH_LIST)
        use(h.get_hash(meta.m));
#elif defined(KIND_ARGUMENT)
        use(exact);
#elif defined(KIND_INDEX)
        c.count(exact);
#elif defined(STRING_IN_LIST)
        use({ meta.m, "text" });
#elif defined(LIST_IN_LIST)
        use({ meta.m, { meta.m, (list<bit<8>>){ 1 } } });
#elif defined(KIND_IN_LIST)
        use({ meta.m, exact });
#elif defined(NESTED_KIND_IN_LIST)
        use({ meta.m, { exact } });
#elif defined(EXTERN_IN_LIST)
        ck.add({ meta.m, ck });
#elif defined(HASH_KIND_IN_LIST)
        meta.m = h.get_hash({ meta.m, exact });
#endif
        use(meta.m);
    }
}
control D(packet_out pkt, inout H hdr, in M meta, in pna_main_output_metadata_t ostd) {
    apply { }
}
PNA_NIC(P(), C(), D()) main;
// LOCAL-NOT: Compiler Bug
// LOCAL: valueless-locals-and-arguments.p4({{[0-9]+}}): [--Werror=type-error] error: w: Cannot declare variables with type [[TYPE]]
// LOCAL-NOT: Compiler Bug
// ARG-NOT: {{Compiler Bug|tuple_[0-9]|pna.p4}}
// ARG: valueless-locals-and-arguments.p4({{[0-9]+}}): [--Werror=type-error] error: {{.+}}: argument cannot have type [[TYPE]]
// ARG-NOT: {{Compiler Bug|tuple_[0-9]|pna.p4}}
// OK-NOT: {{.}}
