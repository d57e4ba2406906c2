// REQUIRES: p4-parser, p4include
// A compound shift by a signed constant compiles as the expanded shift does:
// the amount becomes the unsigned constant of its width before the
// statement is expanded, so the expanded form types without a change.
// RUN: rm -rf %t && mkdir -p %t
// RUN: %qzm-pna -o %t/compound.json %s 2>&1 | FileCheck --allow-empty %s
// RUN: %qzm-pna -DEXPANDED -o %t/expanded.json %s
// RUN: python3 -c "import json,sys; a,b=([p['parameters'] for x in json.load(open(f))['actions'] for p in x['primitives']] for f in sys.argv[1:]); assert a==b, (a,b)" %t/compound.json %t/expanded.json
// A signed amount that is not constant is refused as in the expanded form.
// RUN: %not %qzm-pna -DVARIABLE %s 2>&1 | FileCheck --check-prefix=VARIABLE %s
// So is, with the front end's first constant folding excluded, a cast or
// named constant, which a later folding made a constant too late: the
// compound form ended in an internal error ('typechecking should not infer
// new types'). In full, a named constant compiles.
// RUN: %qzm-pna -DNAMED -o %t/named.json %s
// RUN: %not %qzm-pna -DNAMED --excludeFrontendPasses ConstantFolding %s 2>&1 | FileCheck --check-prefix=NAMED %s
// RUN: %not %qzm-pna --excludeFrontendPasses ConstantFolding %s 2>&1 | FileCheck --check-prefix=UNFOLDED %s
// RUN: %not %qzm-pna -DEXPANDED --excludeFrontendPasses ConstantFolding %s 2>&1 | FileCheck --check-prefix=UNFOLDED %s
#include <core.p4>
#include <pna.p4>
struct H { }
const int<8> K = 1;
struct M { bit<8> m; bit<8> n; int<8> s; }
parser P(packet_in pkt, out H hdr, inout M meta, in pna_main_parser_input_metadata_t istd) {
    state start { transition accept; }
}
control C(inout H hdr, inout M meta, in pna_main_input_metadata_t istd,
          inout pna_main_output_metadata_t ostd) {
#if defined(EXPANDED)
    apply { meta.m = meta.m >> (int<8>)1; meta.n = meta.n << (int<8>)2; }
#elif defined(VARIABLE)
    apply { meta.m >>= meta.s; }
#elif defined(NAMED)
    apply { meta.m >>= K; }
#else
    apply { meta.m >>= (int<8>)1; meta.n <<= (int<8>)2; }
#endif
}
control D(packet_out pkt, inout H hdr, in M meta, in pna_main_output_metadata_t ostd) {
    apply { }
}
PNA_NIC(P(), C(), D()) main;
// CHECK-NOT: error:
// VARIABLE-NOT: Compiler Bug
// VARIABLE: error: {{.*}}Shift amount must be an unsigned number
// NAMED-NOT: Compiler Bug
// NAMED: error: K: Shift amount must be an unsigned number
// UNFOLDED-NOT: Compiler Bug
// UNFOLDED: error: (int<8>)1: Shift amount must be an unsigned number
