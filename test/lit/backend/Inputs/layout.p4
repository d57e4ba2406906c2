// Header layout, instances, scalars and enums of a small PNA program.
#include <core.p4>
#include <pna.p4>

header nibble_t {
    bit<4> a;
    bit<8> b;
}

header opt_t {
    bit<8>      kind;
    varbit<16>  data;
    bit<1>      last;
}

header tag_t {
    bit<16> id;
}

header_union either_t {
    tag_t   t;
    nibble_t n;
}

struct headers_t {
    nibble_t nibble;
    opt_t    opt;
    tag_t[2] tags;
    either_t choice;
}

enum Colour { Red, Green }

struct metadata_t {
    bit<3> flags;
    bool   seen;
}

parser P(packet_in pkt, out headers_t hdr, inout metadata_t meta,
         in pna_main_parser_input_metadata_t istd) {
    state start {
        pkt.extract(hdr.nibble);
        transition accept;
    }
}

control C(inout headers_t hdr, inout metadata_t meta,
          in pna_main_input_metadata_t istd, inout pna_main_output_metadata_t ostd) {
    action set(bit<8> v) {
        // A header local is met before the scalars: it takes the name
        // "scalars" first.
        tag_t copy = hdr.tags[0];
        Colour c = Colour.Green;
        bit<8> x = v;
        if (c == Colour.Green) x = x + 1;
        hdr.nibble.b = x;
        hdr.tags[1] = copy;
        meta.seen = true;
    }
    table t {
        key = { hdr.nibble.b: exact; }
        actions = { set; NoAction; }
        default_action = NoAction();
    }
    apply {
        t.apply();
        if (istd.input_port == (PortId_t)3) meta.flags = 1;
    }
}

control D(packet_out pkt, inout headers_t hdr, in metadata_t meta,
          in pna_main_output_metadata_t ostd) {
    apply {
        pkt.emit(hdr.nibble);
    }
}

PNA_NIC(P(), C(), D()) main;
