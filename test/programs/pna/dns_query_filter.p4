// A DNS request filter in front of a recursive resolver, on the PNA NIC.
// Queries to UDP port 53 are parsed through the DNS header and the labels
// of the first question's name, one label per element of a header stack
// (its length octet, then its bytes as a varbit), the first four bytes of
// each folded into a name hash on the way. The question type sorts the
// query into a class (address, mail, text, service, any, zone transfer,
// other) by const entries with priorities; each class has a counter and a
// meter of its own. Names on a drop list, keyed on the hash of the first
// labels and their count, are dropped; so are zone transfers over UDP and
// over-rate "any" queries. Responses and malformed queries go to the CPU.
#include <core.p4>
#include <pna.p4>

const bit<16> ETHERTYPE_IPV4 = 0x0800;
const bit<8>  PROTO_UDP = 17;
const bit<16> PORT_DNS = 53;

const PortId_t RESOLVER_PORT = (PortId_t) 2;
const PortId_t CPU_PORT = (PortId_t) 0xfffffffd;

// Labels of the first question we look at; longer names are only counted.
#define MAX_LABELS 4

const bit<16> QTYPE_A     = 1;
const bit<16> QTYPE_MX    = 15;
const bit<16> QTYPE_TXT   = 16;
const bit<16> QTYPE_AAAA  = 28;
const bit<16> QTYPE_SRV   = 33;
const bit<16> QTYPE_AXFR  = 252;
const bit<16> QTYPE_ANY   = 255;

enum bit<3> query_class_t {
    ADDRESS  = 0,
    MAIL     = 1,
    TEXT     = 2,
    SERVICE  = 3,
    ANY      = 4,
    TRANSFER = 5,
    OTHER    = 6,
    BROKEN   = 7
}

error {
    NotAQuery,
    CompressedQuestion,
    BadLabel
}

header ethernet_t {
    bit<48> dstAddr;
    bit<48> srcAddr;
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

header udp_t {
    bit<16> srcPort;
    bit<16> dstPort;
    bit<16> length;
    bit<16> checksum;
}

header dns_t {
    bit<16> id;
    bit<1>  qr;
    bit<4>  opcode;
    bit<1>  aa;
    bit<1>  tc;
    bit<1>  rd;
    bit<1>  ra;
    bit<1>  z;
    bit<1>  ad;
    bit<1>  cd;
    bit<4>  rcode;
    bit<16> qdcount;
    bit<16> ancount;
    bit<16> nscount;
    bit<16> arcount;
}

// One label: its length octet and its bytes.
header dns_label_t {
    bit<2>      kind;      // 0b11 is a compression pointer
    bit<6>      len;
    varbit<504> bytes;
}

// The root label that ends the name, then the type and class.
header dns_question_t {
    bit<8>  root;
    bit<16> qtype;
    bit<16> qclass;
}

struct headers_t {
    ethernet_t              ethernet;
    ipv4_t                  ipv4;
    udp_t                   udp;
    dns_t                   dns;
    dns_label_t[MAX_LABELS] labels;
    dns_question_t          question;
}

struct metadata_t {
    bit<32>       nameFold;
    bit<3>        labelCount;
    bool          longName;
    query_class_t qclass;
    bit<32>       nameHash;
    bool          refuse;
}

// Mixes the first four bytes of a label into the running fold; bytes past
// the label's end are masked off so that the fold depends on the name only.
bit<32> fold_label(in bit<32> acc, in bit<32> word, in bit<6> len) {
    bit<32> keep = len >= 4 ? 32w0xffffffff
                            : ~(32w0xffffffff >> ((bit<8>) len << 3));
    bit<32> rotated = (acc << 5) | (acc >> 27);
    return rotated ^ (word & keep) ^ (bit<32>) len;
}

parser DnsParser(packet_in pkt, out headers_t hdr, inout metadata_t meta,
                 in pna_main_parser_input_metadata_t istd) {
    state start {
        pkt.extract(hdr.ethernet);
        transition select(hdr.ethernet.etherType) {
            ETHERTYPE_IPV4: parse_ipv4;
            default: accept;
        }
    }
    state parse_ipv4 {
        pkt.extract(hdr.ipv4);
        transition select(hdr.ipv4.ihl, hdr.ipv4.fragOffset, hdr.ipv4.protocol) {
            (5, 0, PROTO_UDP): parse_udp;
            default: accept;
        }
    }
    state parse_udp {
        pkt.extract(hdr.udp);
        transition select(hdr.udp.dstPort, hdr.udp.srcPort) {
            (PORT_DNS, _): parse_dns;
            (_, PORT_DNS): parse_dns;
            default: accept;
        }
    }
    state parse_dns {
        pkt.extract(hdr.dns);
        meta.nameFold = 0;
        meta.labelCount = 0;
        verify(hdr.dns.qdcount != 0, error.NotAQuery);
        transition select(hdr.dns.qr, hdr.dns.opcode) {
            (0, 0): parse_label;
            default: accept;
        }
    }
    state parse_label {
        bit<8> head = pkt.lookahead<bit<8>>();
        transition select(head[7:6], head[5:0]) {
            (0, 0): parse_question;
            (0b11, _): compressed;
            (0, _): take_label;
            default: bad_label;
        }
    }
    state take_label {
        bit<40> peek = pkt.lookahead<bit<40>>();
        bit<6> len = peek[37:32];
        meta.nameFold = fold_label(meta.nameFold, peek[31:0], len);
        meta.labelCount = meta.labelCount + 1;
        pkt.extract(hdr.labels.next, (bit<32>) len * 8);
        transition select(hdr.labels.lastIndex) {
            MAX_LABELS - 1: long_name;
            default: parse_label;
        }
    }
    // More labels than we keep: the rest of the name stays payload.
    state long_name {
        meta.longName = true;
        transition accept;
    }
    // The two label kinds of the extension codes.
    state bad_label {
        verify(false, error.BadLabel);
        transition accept;
    }
    state compressed {
        verify(false, error.CompressedQuestion);
        transition accept;
    }
    state parse_question {
        pkt.extract(hdr.question);
        transition accept;
    }
}

control DnsFilter(inout headers_t hdr, inout metadata_t meta,
                  in pna_main_input_metadata_t istd,
                  inout pna_main_output_metadata_t ostd) {
    Counter<bit<64>, query_class_t>(8, PNA_CounterType_t.PACKETS_AND_BYTES) by_class;
    Meter<bit<3>>(8, PNA_MeterType_t.PACKETS) class_rate;
    DirectCounter<bit<64>>(PNA_CounterType_t.PACKETS) blocked_hits;
    Hash<bit<32>>(PNA_HashAlgorithm_t.CRC32) name_hash;

    action to_resolver() {
        send_to_port(RESOLVER_PORT);
    }
    action to_cpu() {
        send_to_port(CPU_PORT);
    }
    action drop() {
        drop_packet();
    }

    action set_class(query_class_t c) {
        meta.qclass = c;
    }
    action refuse_class(query_class_t c) {
        meta.qclass = c;
        meta.refuse = true;
    }
    // Internet class queries by type, the first matching row winning:
    // transfers first, then "any" (recursive or not), then the common
    // types; queries of class NONE or ANY are "other", like unknown types.
    table classify {
        key = {
            hdr.question.qtype  : range   @name("qtype");
            hdr.question.qclass : ternary @name("qclass");
            hdr.dns.rd          : ternary @name("rd");
        }
        actions = { set_class; refuse_class; }
        const entries = {
            (QTYPE_AXFR .. QTYPE_AXFR, _, _) : refuse_class(query_class_t.TRANSFER);
            (251 .. 251, _, _)                : refuse_class(query_class_t.TRANSFER);
            (QTYPE_ANY .. QTYPE_ANY, 1, 1)    : set_class(query_class_t.ANY);
            (QTYPE_ANY .. QTYPE_ANY, _, _)    : refuse_class(query_class_t.ANY);
            (QTYPE_A .. QTYPE_A, 1, _)        : set_class(query_class_t.ADDRESS);
            (QTYPE_AAAA .. QTYPE_AAAA, 1, _)  : set_class(query_class_t.ADDRESS);
            (QTYPE_MX .. QTYPE_MX, 1, _)      : set_class(query_class_t.MAIL);
            (QTYPE_TXT .. QTYPE_TXT, 1, _)    : set_class(query_class_t.TEXT);
            (QTYPE_SRV .. QTYPE_SRV, 1, _)    : set_class(query_class_t.SERVICE);
            (0 .. 65535, 16w0x00fe &&& 16w0xfffe, _) : set_class(query_class_t.OTHER);
        }
        const default_action = set_class(query_class_t.OTHER);
    }

    table blocked_names {
        key = {
            meta.nameHash   : exact @name("name_hash");
            meta.labelCount : exact @name("labels");
        }
        actions = { drop; to_cpu; NoAction; }
        const default_action = NoAction();
        pna_direct_counter = blocked_hits;
        size = 16384;
    }

    apply {
        if (!hdr.dns.isValid()) {
            return;
        }
        if (hdr.dns.qr == 1 || istd.parser_error != error.NoError
            || !hdr.question.isValid()) {
            meta.qclass = query_class_t.BROKEN;
            by_class.count(meta.qclass);
            to_cpu();
            return;
        }

        switch (classify.apply().action_run) {
            refuse_class: {
                by_class.count(meta.qclass);
                drop();
                return;
            }
            default: {}
        }
        by_class.count(meta.qclass);

        meta.nameHash = name_hash.get_hash({ meta.nameFold, meta.labelCount,
                                             hdr.labels[0].len, hdr.labels[1].len });
        if (blocked_names.apply().hit) {
            return;
        }

        PNA_MeterColor_t colour = class_rate.execute((bit<3>) meta.qclass);
        if (colour == PNA_MeterColor_t.RED && meta.qclass != query_class_t.ADDRESS) {
            drop();
        } else if (hdr.dns.tc == 1 || meta.longName) {
            // Truncated queries and long names get the slow path.
            to_cpu();
        } else {
            to_resolver();
        }
    }
}

control DnsDeparser(packet_out pkt, inout headers_t hdr, in metadata_t meta,
                    in pna_main_output_metadata_t ostd) {
    apply {
        pkt.emit(hdr.ethernet);
        pkt.emit(hdr.ipv4);
        pkt.emit(hdr.udp);
        pkt.emit(hdr.dns);
        pkt.emit(hdr.labels);
        pkt.emit(hdr.question);
    }
}

PNA_NIC(DnsParser(), DnsFilter(), DnsDeparser()) main;
