// The main package binds its three blocks by parameter name: a package type
// of another name only warns, a missing or wrongly bound block is an error
// and nothing is written.
// REQUIRES: p4-parser, p4include
// RUN: rm -rf %t && mkdir -p %t
// RUN: %qzm-pna -DRENAMED -o %t/renamed.json %s 2>&1 | FileCheck --check-prefix=RENAMED %s
// RUN: test -s %t/renamed.json
// RUN: %not %qzm-pna -DNO_PARSER -o %t/out.json %s 2>&1 | FileCheck --check-prefix=NO_PARSER %s
// RUN: %not %qzm-pna -DNO_CONTROL -o %t/out.json %s 2>&1 | FileCheck --check-prefix=NO_CONTROL %s
// RUN: %not %qzm-pna -DNO_DEPARSER -o %t/out.json %s 2>&1 | FileCheck --check-prefix=NO_DEPARSER %s
// RUN: %not %qzm-pna -DBAD_PARSER -o %t/out.json %s 2>&1 | FileCheck --check-prefix=BAD_PARSER %s
// RUN: %not %qzm-pna -DBAD_CONTROL -o %t/out.json %s 2>&1 | FileCheck --check-prefix=BAD_CONTROL %s
// RUN: %not %qzm-pna -DBAD_DEPARSER -o %t/out.json %s 2>&1 | FileCheck --check-prefix=BAD_DEPARSER %s
// RUN: %not %qzm-pna -DSAME_CONTROL -o %t/out.json %s 2>&1 | FileCheck --check-prefix=SAME_CONTROL %s
// RUN: %not test -e %t/out.json
// Without "-o" the back end runs all the same: its diagnostics and status,
// and nothing written.
// RUN: mkdir -p %t/none && cd %t/none
// RUN: %qzm-pna -DRENAMED %s 2>&1 | FileCheck --check-prefix=RENAMED %s
// RUN: %not %qzm-pna -DNO_PARSER %s 2>&1 | FileCheck --check-prefix=NO_PARSER %s
// RUN: %not %qzm-pna -DBAD_DEPARSER %s 2>&1 | FileCheck --check-prefix=BAD_DEPARSER %s
// RUN: ls %t/none | FileCheck --allow-empty --check-prefix=NOTHING %s
// NOTHING-NOT: {{.}}
#include <core.p4>
#include <pna.p4>

header h_t {
    bit<8> f;
}

struct headers_t {
    h_t h;
}

struct metadata_t {
}

parser P(packet_in pkt, out headers_t hdr, inout metadata_t meta,
         in pna_main_parser_input_metadata_t istd) {
    state start {
        pkt.extract(hdr.h);
        transition accept;
    }
}

control C(inout headers_t hdr, inout metadata_t meta,
          in pna_main_input_metadata_t istd, inout pna_main_output_metadata_t ostd) {
    apply {
        hdr.h.f = 1;
    }
}

control D(packet_out pkt, inout headers_t hdr, in metadata_t meta,
          in pna_main_output_metadata_t ostd) {
    apply {
        pkt.emit(hdr.h);
    }
}

#if defined(RENAMED)
package Pna_Nic<H, M>(MainParserT<H, M> main_parser, MainControlT<H, M> main_control,
                      MainDeparserT<H, M> main_deparser);
Pna_Nic(P(), C(), D()) main;
// RENAMED: warning: Pna_Nic: the main package should be called PNA_NIC; are you using the wrong architecture?
// RENAMED-NOT: error:
#elif defined(NO_PARSER)
package Pkg<H, M>(MainControlT<H, M> main_control, MainDeparserT<H, M> main_deparser);
Pkg(C(), D()) main;
// NO_PARSER: error: Package package Pkg has no parameter named 'main_parser'
// NO_PARSER-NEXT: Are you using an up-to-date 'pna.p4'?
#elif defined(NO_CONTROL)
package Pkg<H, M>(MainParserT<H, M> main_parser, MainDeparserT<H, M> main_deparser);
Pkg(P(), D()) main;
// NO_CONTROL: error: Package package Pkg has no parameter named 'main_control'
// NO_CONTROL-NEXT: Are you using an up-to-date 'pna.p4'?
#elif defined(NO_DEPARSER)
package Pkg<H, M>(MainParserT<H, M> main_parser, MainControlT<H, M> main_control);
Pkg(P(), C()) main;
// NO_DEPARSER: error: Package package Pkg has no parameter named 'main_deparser'
// NO_DEPARSER-NEXT: Are you using an up-to-date 'pna.p4'?
#elif defined(BAD_PARSER)
// A wrong parser argument is the only message, though the control is missing too.
package Pkg<H, M>(MainDeparserT<H, M> main_parser, MainDeparserT<H, M> main_deparser);
Pkg(D(), D()) main;
// BAD_PARSER: error: package Pkg: 'main_parser' argument should be in bound
// BAD_PARSER-NEXT: Are you using an up-to-date 'pna.p4'?
// BAD_PARSER-NOT: main_control
#elif defined(BAD_CONTROL)
package Pkg<H, M>(MainParserT<H, M> main_parser, MainParserT<H, M> main_control,
                  MainDeparserT<H, M> main_deparser);
Pkg(P(), P(), D()) main;
// BAD_CONTROL: error: package Pkg: 'main_control' argument should be in bound
// BAD_CONTROL-NEXT: Are you using an up-to-date 'pna.p4'?
#elif defined(BAD_DEPARSER)
package Pkg<H, M>(MainParserT<H, M> main_parser, MainControlT<H, M> main_control,
                  MainParserT<H, M> main_deparser);
Pkg(P(), C(), P()) main;
// BAD_DEPARSER: error: package Pkg: 'main_deparser' argument should be in bound
// BAD_DEPARSER-NEXT: Are you using an up-to-date 'pna.p4'?
#elif defined(SAME_CONTROL)
// One control declaration cannot be converted as two blocks.
package Pkg<H, M>(MainParserT<H, M> main_parser, MainControlT<H, M> main_control,
                  MainControlT<H, M> main_deparser);
control CD(inout headers_t hdr, inout metadata_t meta,
           in pna_main_input_metadata_t istd, inout pna_main_output_metadata_t ostd) {
    apply { }
}
Pkg(P(), CD(), CD()) main;
// SAME_CONTROL: package-checks.p4([[#@LINE-1]]): [--Werror=unsupported] error: main: control CD cannot be both 'main_control' and 'main_deparser' on VESKA
// SAME_CONTROL-NOT: ordered_map
#else
PNA_NIC(P(), C(), D()) main;
#endif
