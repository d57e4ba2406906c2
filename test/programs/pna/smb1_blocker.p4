// An SMB version 1 blocker for a file-server host on the PNA NIC. TCP
// segments to or from port 445 carry a NetBIOS session header, then an SMB
// message whose first four bytes, read ahead, tell its dialect family: SMB1
// (0xff 'SMB'), SMB2/3 (0xfe 'SMB') or an SMB3 encrypted transform
// (0xfd 'SMB'). SMB1 is dropped unless the client's network is on the
// exemption list (old printers and scanners), and each refused attempt
// leaves its time in a register cell picked by a hash of the client, for
// the controller to report. SMB2 requests are counted by command; a
// NEGOTIATE from a client the controller has marked for inspection is copied
// to the CPU port instead. NetBIOS keepalives pass; other session packet
// types are a parser error, and so are TCP data offsets below five words.
// IP and TCP options are kept, word by word, in header stacks, so that the
// packet leaves as it came.
#include <core.p4>
#include <pna.p4>

const bit<16> ETHERTYPE_IPV4 = 0x0800;
const bit<16> ETHERTYPE_VLAN = 0x8100;
const bit<8>  PROTO_TCP = 6;
const bit<16> PORT_SMB = 445;

const bit<32> SMB1_MAGIC = 0xff534d42;
const bit<32> SMB2_MAGIC = 0xfe534d42;
const bit<32> SMB3_TRANSFORM_MAGIC = 0xfd534d42;

const bit<8> NBSS_SESSION_MESSAGE = 0x00;
const bit<8> NBSS_KEEPALIVE = 0x85;

const bit<16> SMB2_NEGOTIATE = 0x0000;

const PortId_t SERVER_VPORT = (PortId_t) 32w4;
const PortId_t UPLINK_PORT = (PortId_t) 32w0;

error {
    BadTcpOffset,
    NotASessionMessage
}

enum bit<2> Dialect {
    NONE = 0,
    SMB1 = 1,
    SMB2 = 2,
    ENCRYPTED = 3
}

header ethernet_t {
    bit<48> dstAddr;
    bit<48> srcAddr;
    bit<16> etherType;
}

header vlan_t {
    bit<3>  pcp;
    bit<1>  dei;
    bit<12> vid;
    bit<16> etherType;
}

header ipv4_t {
    bit<4>  version;
    bit<4>  ihl;
    bit<8>  diffserv;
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

header option_word_t {
    bit<32> word;
}

header nbss_t {
    bit<8>  msgType;
    bit<24> length;
}

// The fixed start of an SMB2 header, up to the command.
header smb2_t {
    bit<32> protocolId;
    bit<16> structureSize;   // little endian, 64
    bit<16> creditCharge;
    bit<32> status;
    bit<16> command;         // little endian
}

struct headers_t {
    ethernet_t ethernet;
    vlan_t     vlan;
    ipv4_t     ipv4;
    option_word_t[10] ipOptions;
    tcp_t      tcp;
    option_word_t[10] tcpOptions;
    nbss_t     nbss;
    smb2_t     smb2;
}

struct metadata_t {
    Dialect dialect;
    bit<32> client;
    bit<16> command;
    bit<4>  words;
}

parser SmbParser(packet_in pkt, out headers_t hdr, inout metadata_t meta,
                 in pna_main_parser_input_metadata_t istd) {
    state start {
        meta.dialect = Dialect.NONE;
        pkt.extract(hdr.ethernet);
        transition select(hdr.ethernet.etherType) {
            ETHERTYPE_VLAN: parse_vlan;
            ETHERTYPE_IPV4: parse_ipv4;
            default: accept;
        }
    }
    state parse_vlan {
        pkt.extract(hdr.vlan);
        transition select(hdr.vlan.etherType) {
            ETHERTYPE_IPV4: parse_ipv4;
            default: accept;
        }
    }
    state parse_ipv4 {
        pkt.extract(hdr.ipv4);
        meta.words = hdr.ipv4.ihl - 5;
        transition select(hdr.ipv4.ihl) {
            0 .. 4: accept;
            5: ipv4_done;
            default: ip_option;
        }
    }
    state ip_option {
        pkt.extract(hdr.ipOptions.next);
        meta.words = meta.words - 1;
        transition select(meta.words) {
            0: ipv4_done;
            default: ip_option;
        }
    }
    state ipv4_done {
        transition select(hdr.ipv4.fragOffset, hdr.ipv4.protocol) {
            (0, PROTO_TCP): parse_tcp;
            default: accept;
        }
    }
    state parse_tcp {
        pkt.extract(hdr.tcp);
        verify(hdr.tcp.dataOffset >= 5, error.BadTcpOffset);
        meta.words = hdr.tcp.dataOffset - 5;
        transition select(meta.words) {
            0: tcp_done;
            default: tcp_option;
        }
    }
    state tcp_option {
        pkt.extract(hdr.tcpOptions.next);
        meta.words = meta.words - 1;
        transition select(meta.words) {
            0: tcp_done;
            default: tcp_option;
        }
    }
    state tcp_done {
        bit<16> payload = hdr.ipv4.totalLen - ((bit<16>) hdr.ipv4.ihl << 2)
                          - ((bit<16>) hdr.tcp.dataOffset << 2);
        transition select(hdr.tcp.dstPort, hdr.tcp.srcPort, payload) {
            (_, _, 0 .. 3): accept;
            (PORT_SMB, _, _): parse_nbss;
            (_, PORT_SMB, _): parse_nbss;
            default: accept;
        }
    }
    state parse_nbss {
        pkt.extract(hdr.nbss);
        transition select(hdr.nbss.msgType) {
            NBSS_SESSION_MESSAGE: parse_smb;
            NBSS_KEEPALIVE: accept;
            default: not_session;
        }
    }
    state not_session { verify(false, error.NotASessionMessage); transition accept; }
    state parse_smb {
        transition select(pkt.lookahead<bit<32>>()) {
            SMB1_MAGIC: smb1;
            SMB2_MAGIC: parse_smb2;
            SMB3_TRANSFORM_MAGIC: encrypted;
            default: accept;
        }
    }
    state smb1 { meta.dialect = Dialect.SMB1; transition accept; }
    state encrypted { meta.dialect = Dialect.ENCRYPTED; transition accept; }
    state parse_smb2 { pkt.extract(hdr.smb2); meta.dialect = Dialect.SMB2; transition accept; }
}

control SmbGuard(inout headers_t hdr, inout metadata_t meta,
                 in pna_main_input_metadata_t istd,
                 inout pna_main_output_metadata_t ostd) {
    Counter<bit<64>, bit<16>>(32, PNA_CounterType_t.PACKETS) smb2_commands;
    Counter<bit<64>, Dialect>(4, PNA_CounterType_t.PACKETS_AND_BYTES) by_dialect;
    DirectCounter<bit<64>>(PNA_CounterType_t.PACKETS) exempt_hits;
    Register<bit<64>, bit<10>>(1024) smb1_last_seen;
    Hash<bit<10>>(PNA_HashAlgorithm_t.CRC32) client_hash;

    action exempt() { exempt_hits.count(); }
    action refuse() {
        exempt_hits.count();
        drop_packet();
    }
    // Networks allowed to speak SMB1; everything else is refused.
    table smb1_exemptions {
        key = { meta.client : lpm @name("client"); }
        actions = { exempt; refuse; }
        default_action = refuse();
        pna_direct_counter = exempt_hits;
        size = 256;
    }

    action inspect() {
        send_to_port((PortId_t) (InterfaceIdUint_t) PNA_PORT_CPU);
    }
    table inspected_clients {
        key = { meta.client : exact @name("client"); }
        actions = { inspect; NoAction; }
        default_action = NoAction();
        size = 1024;
    }

    apply {
        // Towards the server the client is the source; from the server,
        // the destination.
        bool from_net = istd.input_port == UPLINK_PORT;
        meta.client = from_net ? hdr.ipv4.srcAddr : hdr.ipv4.dstAddr;
        send_to_port(from_net ? SERVER_VPORT : UPLINK_PORT);

        if (istd.parser_error != error.NoError) {
            drop_packet();
            return;
        }
        if (meta.dialect == Dialect.NONE) {
            return;
        }
        by_dialect.count(meta.dialect);

        if (meta.dialect == Dialect.SMB1) {
            switch (smb1_exemptions.apply().action_run) {
                refuse: {
                    smb1_last_seen.write(client_hash.get_hash({ meta.client }),
                                         (bit<64>) istd.timestamp);
                }
                default: {}
            }
        } else if (meta.dialect == Dialect.SMB2 && from_net) {
            // The command is little endian on the wire.
            meta.command = hdr.smb2.command[7:0] ++ hdr.smb2.command[15:8];
            if (meta.command < 32) {
                smb2_commands.count(meta.command);
            }
            if (meta.command == SMB2_NEGOTIATE) {
                inspected_clients.apply();
            }
        }
    }
}

control SmbDeparser(packet_out pkt, inout headers_t hdr, in metadata_t meta,
                    in pna_main_output_metadata_t ostd) {
    apply {
        pkt.emit(hdr.ethernet);
        pkt.emit(hdr.vlan);
        pkt.emit(hdr.ipv4);
        pkt.emit(hdr.ipOptions);
        pkt.emit(hdr.tcp);
        pkt.emit(hdr.tcpOptions);
        pkt.emit(hdr.nbss);
        pkt.emit(hdr.smb2);
    }
}

PNA_NIC(SmbParser(), SmbGuard(), SmbDeparser()) main;
