// A guard on the NIC of a file server against mass-encryption by a
// compromised client. SMB2 runs over TCP port 445 after a 4-byte direct
// transport header; the NIC reads the SMB2 header of each segment that
// starts a message and meters CREATE, WRITE and SET_INFO (rename) requests
// per client with one sub-control per command class, each made with its
// own meter size and class number. A client over its write or rename rate
// has its requests sampled to a mirror for the detection software (one in
// sixteen, with a random draw); a client listed as quarantined has every
// modifying request refused. Responses (flagged in the SMB2 header) are
// not metered; the client's address is picked with SelectByDirection.
#include <core.p4>
#include <pna.p4>

enum bit<16> Smb2Cmd_t {
    NEGOTIATE = 0, SESSION_SETUP = 1, CREATE = 5, CLOSE = 6, READ = 8,
    WRITE = 9, IOCTL = 11, QUERY_INFO = 16, SET_INFO = 17
}

header ethernet_t { bit<48> dst; bit<48> src; bit<16> etherType; }
header ipv4_t {
    bit<4> version; bit<4> ihl; bit<8> tos; bit<16> totalLen;
    bit<16> id; bit<3> flags; bit<13> fragOffset; bit<8> ttl; bit<8> protocol;
    bit<16> hdrChecksum; bit<32> src; bit<32> dst;
}
header tcp_t {
    bit<16> srcPort; bit<16> dstPort; bit<32> seq; bit<32> ack;
    bit<4> dataOffset; bit<4> res; bit<8> flags; bit<16> window;
    bit<16> checksum; bit<16> urgent;
}
header direct_tcp_t { bit<8> zero; bit<24> length; }
header smb2_t {
    bit<32> protocolId; bit<16> structureSize; bit<16> creditCharge;
    bit<32> status; Smb2Cmd_t command; bit<16> credits; bit<32> flags;
}
struct headers_t { ethernet_t ethernet; ipv4_t ipv4; tcp_t tcp; direct_tcp_t nbss; smb2_t smb2; }

struct metadata_t { bit<32> client; bool over; bool response; }

parser SmbParser(packet_in pkt, out headers_t hdr, inout metadata_t meta,
                 in pna_main_parser_input_metadata_t istd) {
    state start {
        pkt.extract(hdr.ethernet);
        transition select(hdr.ethernet.etherType) {
            0x0800: parse_ipv4;
            default: accept;
        }
    }
    state parse_ipv4 {
        pkt.extract(hdr.ipv4);
        transition select(hdr.ipv4.ihl, hdr.ipv4.fragOffset, hdr.ipv4.protocol) {
            (5, 0, 6): parse_tcp;
            default: accept;
        }
    }
    state parse_tcp {
        pkt.extract(hdr.tcp);
        transition select(hdr.tcp.dataOffset, hdr.tcp.dstPort, hdr.tcp.srcPort) {
            (5, 445, _): parse_nbss;
            (5, _, 445): parse_nbss;
            default: accept;
        }
    }
    state parse_nbss {
        pkt.extract(hdr.nbss);
        transition select(hdr.nbss.zero, pkt.lookahead<bit<32>>()) {
            (0, 0xFE534D42): parse_smb2;      // 0xFE 'S' 'M' 'B'
            default: accept;
        }
    }
    state parse_smb2 {
        pkt.extract(hdr.smb2);
        transition accept;
    }
}

control ClassMeter(in bit<32> client, inout bool over)(bit<32> cells, bit<8> class_id) {
    Meter<bit<16>>(cells, PNA_MeterType_t.PACKETS) rate;
    Hash<bit<16>>(PNA_HashAlgorithm_t.CRC32) h;
    Counter<bit<32>, bit<8>>(8, PNA_CounterType_t.PACKETS) over_rate;
    apply {
        bit<16> cell = h.get_hash((bit<16>)0, { client, class_id }, (bit<16>)cells);
        if (rate.execute(cell) == PNA_MeterColor_t.RED) {
            over_rate.count(class_id);
            over = true;
        }
    }
}

control SmbControl(inout headers_t hdr, inout metadata_t meta,
                   in pna_main_input_metadata_t istd,
                   inout pna_main_output_metadata_t ostd) {
    ClassMeter(4096, 1) create_meter;
    ClassMeter(4096, 2) write_meter;
    ClassMeter(1024, 3) rename_meter;
    Random<bit<4>>(0, 15) sample;

    action quarantine() { drop_packet(); }
    action trusted() { }
    table clients {
        key = {
            meta.client     : lpm @name("client");
        }
        actions = { quarantine; trusted; NoAction; }
        const default_action = NoAction();
        size = 1024;
    }

    apply {
        send_to_port((PortId_t)1);
        if (!hdr.smb2.isValid()) {
            return;
        }
        meta.response = hdr.smb2.flags[0:0] == 1;
        meta.client = SelectByDirection(istd.input_port == (PortId_t)0,
                                        hdr.ipv4.src, hdr.ipv4.dst);
        if (meta.response) {
            return;
        }
        bool modifying = hdr.smb2.command == Smb2Cmd_t.CREATE ||
                         hdr.smb2.command == Smb2Cmd_t.WRITE ||
                         hdr.smb2.command == Smb2Cmd_t.SET_INFO;
        if (!modifying) {
            return;
        }
        switch (clients.apply().action_run) {
            quarantine: { return; }
            trusted: { return; }
            default: { }
        }
        meta.over = false;
        if (hdr.smb2.command == Smb2Cmd_t.CREATE) {
            create_meter.apply(meta.client, meta.over);
        } else if (hdr.smb2.command == Smb2Cmd_t.WRITE) {
            write_meter.apply(meta.client, meta.over);
        } else {
            rename_meter.apply(meta.client, meta.over);
        }
        if (meta.over && sample.read() == 0) {
            mirror_packet((MirrorSlotId_t)1, (MirrorSessionId_t)8);
        }
    }
}

control SmbDeparser(packet_out pkt, inout headers_t hdr, in metadata_t meta,
                    in pna_main_output_metadata_t ostd) {
    apply { pkt.emit(hdr); }
}

PNA_NIC(SmbParser(), SmbControl(), SmbDeparser()) main;
