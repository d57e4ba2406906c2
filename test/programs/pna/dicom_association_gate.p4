// A gate for the DICOM listener of a hospital archive (PACS), on its PNA
// NIC: imaging devices open associations on TCP port 104 (or 11112) with
// an A-ASSOCIATE-RQ PDU naming the called and the calling application
// entity titles. Only the title pairs the radiology department registered
// may associate, and only from the address registered for the calling
// title; other requests go to the control core, which answers them with
// an A-ASSOCIATE-RJ. Data PDUs (P-DATA-TF) of the associations are
// spread over the storage cores by a hash of the connection, but a
// command fragment (the C-STORE request itself, before its data set) goes
// to the command core. Release and abort PDUs go to the command core too;
// aborts are counted per device. Any other PDU type is dropped.
#include <core.p4>
#include <pna.p4>

const bit<16> ETHERTYPE_IPV4 = 0x0800;
const bit<8>  PROTO_TCP = 6;
const PortId_t NETWORK = (PortId_t) 32w0;
const PortId_t COMMAND_CORE = (PortId_t) 32w1;
const PortId_t CONTROL_CORE = (PortId_t) 32w2;
const bit<32> FIRST_STORAGE_CORE = 8;
const bit<32> STORAGE_CORES = 4;

enum bit<8> pdu_type_t {
    ASSOCIATE_RQ = 1, ASSOCIATE_AC = 2, ASSOCIATE_RJ = 3, P_DATA_TF = 4,
    RELEASE_RQ = 5, RELEASE_RP = 6, ABORT = 7
}

header ethernet_t { bit<48> dst; bit<48> src; bit<16> etherType; }
header ipv4_t {
    bit<4> version; bit<4> ihl; bit<8> tos; bit<16> totalLen;
    bit<16> id; bit<3> flags; bit<13> frag; bit<8> ttl; bit<8> protocol;
    bit<16> csum; bit<32> src; bit<32> dst;
}
header tcp_t {
    bit<16> srcPort; bit<16> dstPort; bit<32> seq; bit<32> ack;
    bit<4> dataOffset; bit<4> res; bit<8> flags; bit<16> window;
    bit<16> csum; bit<16> urgent;
}
header pdu_t { pdu_type_t pduType; bit<8> reserved; bit<32> length; }
header associate_rq_t {
    bit<16> protocolVersion; bit<16> reserved;
    bit<128> calledAe; bit<128> callingAe;
}
header pdv_t {
    bit<32> length; bit<8> contextId;
    bit<6> mchRsvd; bit<1> last; bit<1> command;
}

struct headers_t {
    ethernet_t     eth;
    ipv4_t         ipv4;
    tcp_t          tcp;
    pdu_t          pdu;
    associate_rq_t assoc;
    pdv_t          pdv;
}

struct metadata_t {
    bit<8> device;
}

parser DicomParser(packet_in pkt, out headers_t hdr, inout metadata_t meta,
                   in pna_main_parser_input_metadata_t istd) {
    state start {
        pkt.extract(hdr.eth);
        transition select(hdr.eth.etherType) {
            ETHERTYPE_IPV4: ipv4;
            default: accept;
        }
    }
    state ipv4 {
        pkt.extract(hdr.ipv4);
        transition select(hdr.ipv4.ihl, hdr.ipv4.frag, hdr.ipv4.protocol) {
            (5, 0, PROTO_TCP): tcp;
            default: accept;
        }
    }
    state tcp {
        pkt.extract(hdr.tcp);
        transition select(hdr.tcp.dataOffset, hdr.tcp.dstPort, hdr.ipv4.totalLen) {
            (_, _, 40): accept;
            (5, 104, _): pdu;
            (5, 11112, _): pdu;
            default: accept;
        }
    }
    state pdu {
        pkt.extract(hdr.pdu);
        transition select(hdr.pdu.pduType) {
            pdu_type_t.ASSOCIATE_RQ: associate;
            pdu_type_t.P_DATA_TF: pdv;
            default: accept;
        }
    }
    state associate {
        pkt.extract(hdr.assoc);
        transition accept;
    }
    state pdv {
        pkt.extract(hdr.pdv);
        transition accept;
    }
}

control DicomControl(inout headers_t hdr, inout metadata_t meta,
                     in pna_main_input_metadata_t istd,
                     inout pna_main_output_metadata_t ostd) {
    DirectCounter<bit<64>>(PNA_CounterType_t.PACKETS) associations;
    Counter<bit<32>, bit<8>>(256, PNA_CounterType_t.PACKETS) aborts;
    Hash<bit<32>>(PNA_HashAlgorithm_t.CRC32) conn_hash;

    action admit() {
        associations.count();
        send_to_port(COMMAND_CORE);
    }
    action refer() {
        associations.count();
        send_to_port(CONTROL_CORE);
    }
    // Titles are 16 octets, padded with spaces.
    table title_pairs {
        key = {
            hdr.assoc.calledAe: exact @name("called");
            hdr.assoc.callingAe: exact @name("calling");
            hdr.ipv4.src: exact;
        }
        actions = { admit; refer; }
        default_action = refer();
        pna_direct_counter = associations;
        size = 2048;
    }

    action device(bit<8> id) { meta.device = id; }
    table devices {
        key = { hdr.ipv4.src: exact; }
        actions = { device; NoAction; }
        default_action = NoAction();
    }

    action storage_core() {
        send_to_port((PortId_t) (FIRST_STORAGE_CORE + conn_hash.get_hash(32w0,
            { hdr.ipv4.src, hdr.ipv4.dst, hdr.tcp.srcPort, hdr.tcp.dstPort }, STORAGE_CORES)));
    }

    apply {
        if (!hdr.pdu.isValid()) {
            send_to_port(hdr.tcp.isValid() && (hdr.tcp.dstPort == 104 || hdr.tcp.dstPort == 11112) ?
                         COMMAND_CORE : NETWORK);
            exit;
        }
        meta.device = 0;
        switch (hdr.pdu.pduType) {
            pdu_type_t.ASSOCIATE_RQ: {
                if (hdr.assoc.isValid() && hdr.assoc.protocolVersion == 1) {
                    title_pairs.apply();
                } else {
                    send_to_port(CONTROL_CORE);
                }
            }
            pdu_type_t.P_DATA_TF: {
                if (hdr.pdv.command == 1) {
                    send_to_port(COMMAND_CORE);
                } else {
                    storage_core();
                }
            }
            pdu_type_t.RELEASE_RQ:
            pdu_type_t.RELEASE_RP: { send_to_port(COMMAND_CORE); }
            pdu_type_t.ABORT: {
                devices.apply();
                aborts.count(meta.device);
                send_to_port(COMMAND_CORE);
            }
            default: { drop_packet(); }
        }
    }
}

control DicomDeparser(packet_out pkt, inout headers_t hdr, in metadata_t meta,
                      in pna_main_output_metadata_t ostd) {
    apply {
        pkt.emit(hdr.eth);
        pkt.emit(hdr.ipv4);
        pkt.emit(hdr.tcp);
        pkt.emit(hdr.pdu);
        pkt.emit(hdr.assoc);
        pkt.emit(hdr.pdv);
    }
}

PNA_NIC(DicomParser(), DicomControl(), DicomDeparser()) main;
