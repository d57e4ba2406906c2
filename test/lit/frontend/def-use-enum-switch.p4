// REQUIRES: p4include, pna-backend
// A value of an enumeration without an underlying type is one of its
// members: a switch whose labels name them all runs one of its cases, so a
// value every case writes is written (a meter's colour, say). A member left
// out, or a serializable enumeration whose members' values leave some value
// of its bit type out, still leaves the value unwritten on some path. So do
// constant labels naming every value of a narrow bit type or of bool, and
// members of a serializable enumeration whose values are every value of its
// bit type.
// RUN: rm -rf %t && mkdir -p %t
// RUN: %qzm-pna -o %t/out.json %s 2>&1 | FileCheck %s --implicit-check-not=warning:
// RUN: %veska-json-check %t/out.json
#include <core.p4>
#include <pna.p4>
enum Col { RED, GREEN, BLUE }
enum bit<2> Code { A = 0, B = 1 }
enum bit<1> Dir { IN = 0, OUT = 1 }
header h_t { bit<8> a; bit<8> b; bit<8> c; bit<8> d; }
struct hs_t { h_t h; }
struct m_t { }
parser P(packet_in pkt, out hs_t hdr, inout m_t meta, in pna_main_parser_input_metadata_t istd) {
    state start { pkt.extract(hdr.h); transition accept; }
}
control C(inout hs_t hdr, inout m_t meta, in pna_main_input_metadata_t istd,
          inout pna_main_output_metadata_t ostd) {
    Meter<bit<8>>(16, PNA_MeterType_t.PACKETS) m;
    apply {
        Col k = Col.RED;
        if (hdr.h.a == 1) { k = Col.GREEN; } else if (hdr.h.a == 2) { k = Col.BLUE; }
        bit<8> all;
        switch (k) {
            Col.RED: { all = 1; }
            Col.GREEN:
            Col.BLUE: { all = 2; }
        }
        hdr.h.a = all;
        bit<8> some;
        switch (k) {
            Col.RED: { some = 1; }
            Col.GREEN: { some = 2; }
        }
        hdr.h.b = some;
// CHECK: def-use-enum-switch.p4([[# @LINE-1]]): [--Wwarn=uninitialized-use] warning: some may be uninitialized
        bit<8> colour;
        switch (m.execute(hdr.h.c)) {
            PNA_MeterColor_t.GREEN: { colour = 0; }
            PNA_MeterColor_t.YELLOW: { colour = 1; }
            PNA_MeterColor_t.RED: { colour = 2; }
        }
        hdr.h.c = colour;
        Code c = (Code)hdr.h.d[1:0];
        bit<8> coded;
        switch (c) {
            Code.A: { coded = 1; }
            Code.B: { coded = 2; }
        }
        hdr.h.d = coded;
// CHECK: def-use-enum-switch.p4([[# @LINE-1]]): [--Wwarn=uninitialized-use] warning: coded may be uninitialized
        bit<8> dir;
        switch ((Dir)hdr.h.d[0:0]) {
            Dir.IN: { dir = 1; }
            Dir.OUT: { dir = 2; }
        }
        hdr.h.c = hdr.h.c + dir;
        bit<8> bit1;
        switch (hdr.h.d[0:0]) {
            0: { bit1 = 1; }
            1: { bit1 = 2; }
        }
        hdr.h.b = hdr.h.b + bit1;
        bit<8> flag;
        switch (hdr.h.d == 3) {
            true: { flag = 1; }
            false: { flag = 2; }
        }
        hdr.h.b = hdr.h.b + flag;
        bit<8> three;
        switch (hdr.h.d[1:0]) {
            0: { three = 1; }
            1:
            2: { three = 2; }
        }
        hdr.h.b = hdr.h.b + three;
// CHECK: def-use-enum-switch.p4([[# @LINE-1]]): [--Wwarn=uninitialized-use] warning: three may be uninitialized
        send_to_port((PortId_t)0);
    }
}
control D(packet_out pkt, inout hs_t hdr, in m_t meta, in pna_main_output_metadata_t ostd) {
    apply { pkt.emit(hdr.h); }
}
PNA_NIC(P(), C(), D()) main;
