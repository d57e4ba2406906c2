// An EtherNet/IP guard on the NIC of a PLC gateway. Explicit messages come
// over TCP port 44818 (or one of the extra ports the control plane puts in
// a value set), each segment starting with a 24-byte encapsulation header
// after the TCP options; its little-endian command says what the peer asks
// for. The peer's role comes from a table of the plant's stations
// (engineering workstation, HMI), each entry counting its hits; a table of
// constant entries says which commands each role may send. Requests with a
// non-zero status or encapsulation options, and session commands with no
// registered session handle, are malformed and dropped.
// Implicit I/O on UDP port 2222 is metered per connection bucket (a hash of
// the connection id in its sequenced address item), and a burst beyond the
// meter's rate is dropped.
#include <core.p4>
#include <pna.p4>

const bit<16> ETHERTYPE_IPV4 = 0x0800;
const bit<8>  PROTO_TCP = 6;
const bit<8>  PROTO_UDP = 17;
const bit<16> ENIP_TCP_PORT = 44818;
const bit<16> ENIP_IO_PORT = 2222;

// Encapsulation commands as they lie on the wire (little-endian).
const bit<16> CMD_LIST_SERVICES = 0x0400;
const bit<16> CMD_LIST_IDENTITY = 0x6300;
const bit<16> CMD_LIST_INTERFACES = 0x6400;
const bit<16> CMD_REGISTER_SESSION = 0x6500;
const bit<16> CMD_UNREGISTER_SESSION = 0x6600;
const bit<16> CMD_SEND_RR_DATA = 0x6f00;
const bit<16> CMD_SEND_UNIT_DATA = 0x7000;
// The sequenced address item of a Common Packet Format, type 0x8002.
const bit<16> CPF_SEQUENCED_ADDRESS = 0x0280;

const PortId_t PLC_VPORT = (PortId_t) 32w0x100;
const PortId_t UPLINK = (PortId_t) 32w0;

enum bit<2> Role_t {
    UNKNOWN = 0,
    HMI = 1,
    ENGINEERING = 2
}

error { EnipStatusSet, EnipOptionsSet }

header ethernet_t {
    bit<48> dstAddr;
    bit<48> srcAddr;
    bit<16> etherType;
}

header ipv4_t {
    bit<4>  version;
    bit<4>  ihl;
    bit<8>  tos;
    bit<16> totalLen;
    bit<16> identification;
    bit<3>  flags;
    bit<13> fragOffset;
    bit<8>  ttl;
    bit<8>  protocol;
    bit<16> hdrChecksum;
    bit<32> srcAddr;
    bit<32> dstAddr;
}

header tcp_t {
    bit<16> srcPort;
    bit<16> dstPort;
    bit<32> seqNo;
    bit<32> ackNo;
    bit<4>  dataOffset;
    bit<4>  res;
    bit<8>  flags;
    bit<16> window;
    bit<16> checksum;
    bit<16> urgentPtr;
}

header tcp_option_word_t {
    bit<32> word;
}

header udp_t {
    bit<16> srcPort;
    bit<16> dstPort;
    bit<16> length;
    bit<16> checksum;
}

header enip_t {
    bit<16> command;
    bit<16> length;
    bit<32> session;
    bit<32> status;
    bit<64> context;
    bit<32> options;
}

header cpf_address_t {
    bit<16> item_count;
    bit<16> type_id;
    bit<16> length;
    bit<32> connection;
    bit<32> sequence;
}

struct headers_t {
    ethernet_t    eth;
    ipv4_t        ipv4;
    tcp_t         tcp;
    tcp_option_word_t[10] tcp_options;
    udp_t         udp;
    enip_t        enip;
    cpf_address_t io;
}

struct meta_t {
    Role_t           role;
    PNA_MeterColor_t color;
    bit<4>           option_words;
}

// Commands that run in a session must name the one they registered.
bool needs_session(in bit<16> command) {
    return command == CMD_UNREGISTER_SESSION || command == CMD_SEND_RR_DATA ||
           command == CMD_SEND_UNIT_DATA;
}

parser EnipParser(packet_in pkt, out headers_t hdr, inout meta_t meta,
                  in pna_main_parser_input_metadata_t istd) {
    value_set<bit<16>>(4) extra_enip_ports;

    state start {
        pkt.extract(hdr.eth);
        transition select(hdr.eth.etherType) {
            ETHERTYPE_IPV4: parse_ipv4;
            default: accept;
        }
    }
    state parse_ipv4 {
        pkt.extract(hdr.ipv4);
        transition select(hdr.ipv4.ihl, hdr.ipv4.fragOffset, hdr.ipv4.protocol) {
            (5, 0, PROTO_TCP): parse_tcp;
            (5, 0, PROTO_UDP): parse_udp;
            default: accept;
        }
    }
    state parse_tcp {
        pkt.extract(hdr.tcp);
        transition select(hdr.tcp.dstPort) {
            ENIP_TCP_PORT: check_options;
            extra_enip_ports: check_options;
            default: accept;
        }
    }
    state check_options {
        meta.option_words = hdr.tcp.dataOffset - 5;
        transition select(hdr.tcp.dataOffset) {
            0 .. 4: accept;
            default: skip_options;
        }
    }
    // The options are kept, a word at a time, to be sent on unchanged.
    state skip_options {
        transition select(meta.option_words) {
            0: check_payload;
            default: option_word;
        }
    }
    state option_word {
        pkt.extract(hdr.tcp_options.next);
        meta.option_words = meta.option_words - 1;
        transition skip_options;
    }
    // A segment with no payload (a handshake, an acknowledgement) has no
    // encapsulation header.
    state check_payload {
        transition select(hdr.ipv4.totalLen == 20 + ((bit<16>) hdr.tcp.dataOffset << 2)) {
            true: accept;
            default: parse_enip;
        }
    }
    state parse_enip {
        pkt.extract(hdr.enip);
        verify(hdr.enip.status == 0, error.EnipStatusSet);
        verify(hdr.enip.options == 0, error.EnipOptionsSet);
        transition accept;
    }
    state parse_udp {
        pkt.extract(hdr.udp);
        transition select(hdr.udp.dstPort) {
            ENIP_IO_PORT: parse_cpf;
            default: accept;
        }
    }
    state parse_cpf {
        transition select(pkt.lookahead<cpf_address_t>().type_id) {
            CPF_SEQUENCED_ADDRESS: parse_io;
            default: accept;
        }
    }
    state parse_io {
        pkt.extract(hdr.io);
        transition accept;
    }
}

control EnipControl(inout headers_t hdr, inout meta_t meta,
                    in pna_main_input_metadata_t istd,
                    inout pna_main_output_metadata_t ostd) {
    DirectCounter<bit<64>>(PNA_CounterType_t.PACKETS) station_hits;
    Hash<bit<10>>(PNA_HashAlgorithm_t.CRC32) connection_hash;
    Meter<bit<10>>(1024, PNA_MeterType_t.PACKETS) io_rate;
    // 0 malformed, 1 command refused, 2 I/O over rate.
    Counter<bit<32>, bit<2>>(3, PNA_CounterType_t.PACKETS_AND_BYTES) dropped;

    action station(Role_t role) {
        station_hits.count();
        meta.role = role;
    }

    action stranger() {
        station_hits.count();
        meta.role = Role_t.UNKNOWN;
    }

    table stations {
        key = { hdr.ipv4.srcAddr : lpm @name("station"); }
        actions = { station; stranger; }
        const default_action = stranger();
        pna_direct_counter = station_hits;
        size = 512;
    }

    action permit() {
        send_to_port(PLC_VPORT);
    }

    action refuse() {
        dropped.count(1);
        drop_packet();
    }

    table command_policy {
        key = {
            meta.role         : exact @name("role");
            hdr.enip.command  : exact @name("command");
        }
        actions = { permit; refuse; }
        const default_action = refuse();
        const entries = {
            (Role_t.UNKNOWN, CMD_LIST_IDENTITY): permit();
            (Role_t.HMI, CMD_LIST_IDENTITY): permit();
            (Role_t.HMI, CMD_REGISTER_SESSION): permit();
            (Role_t.HMI, CMD_UNREGISTER_SESSION): permit();
            (Role_t.HMI, CMD_SEND_RR_DATA): permit();
            (Role_t.HMI, CMD_SEND_UNIT_DATA): permit();
            (Role_t.ENGINEERING, CMD_LIST_SERVICES): permit();
            (Role_t.ENGINEERING, CMD_LIST_IDENTITY): permit();
            (Role_t.ENGINEERING, CMD_LIST_INTERFACES): permit();
            (Role_t.ENGINEERING, CMD_REGISTER_SESSION): permit();
            (Role_t.ENGINEERING, CMD_UNREGISTER_SESSION): permit();
            (Role_t.ENGINEERING, CMD_SEND_RR_DATA): permit();
            (Role_t.ENGINEERING, CMD_SEND_UNIT_DATA): permit();
        }
        size = 32;
    }

    apply {
        if (istd.input_port != UPLINK) {
            send_to_port(UPLINK);
            return;
        }
        if (istd.parser_error != error.NoError) {
            dropped.count(0);
            drop_packet();
            return;
        }
        if (hdr.enip.isValid()) {
            if (needs_session(hdr.enip.command) && hdr.enip.session == 0) {
                dropped.count(0);
                drop_packet();
                return;
            }
            stations.apply();
            switch (command_policy.apply().action_run) {
                refuse: { return; }
                default: {}
            }
        } else if (hdr.io.isValid()) {
            bit<10> bucket = connection_hash.get_hash({ hdr.ipv4.srcAddr, hdr.io.connection });
            meta.color = io_rate.execute(bucket);
            if (meta.color == PNA_MeterColor_t.RED) {
                dropped.count(2);
                drop_packet();
                return;
            }
        }
        send_to_port(PLC_VPORT);
    }
}

control EnipDeparser(packet_out pkt, inout headers_t hdr, in meta_t meta,
                     in pna_main_output_metadata_t ostd) {
    apply {
        pkt.emit(hdr.eth);
        pkt.emit(hdr.ipv4);
        pkt.emit(hdr.tcp);
        pkt.emit(hdr.tcp_options);
        pkt.emit(hdr.udp);
        pkt.emit(hdr.enip);
        pkt.emit(hdr.io);
    }
}

PNA_NIC(EnipParser(), EnipControl(), EnipDeparser()) main;
