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
    // A header local is met before the scalars: it takes the name
    // "scalars" first.
    tag_t copy;
    bit<8> x;
    Colour c;
    action set(bit<8> v) {
        copy = hdr.tags[0];
        copy.id = copy.id + (bit<16>)v;
        x = v;
        c = Colour.Green;
        meta.seen = true;
    }
    table t {
        key = { hdr.nibble.b: exact; }
        actions = { set; NoAction; }
        default_action = NoAction();
    }
    apply {
        copy = hdr.tags[1];
        x = 0;
        c = Colour.Red;
        t.apply();
        if (istd.input_port == (PortId_t)3) meta.flags = 1;
        if (c == Colour.Green) hdr.tags[1] = copy;
        hdr.nibble.b = x;
    }
}

control D(packet_out pkt, inout headers_t hdr, in metadata_t meta,
          in pna_main_output_metadata_t ostd) {
    apply {
        pkt.emit(hdr.nibble);
    }
}

PNA_NIC(P(), C(), D()) main;
