// DNS query rate limiter for a resolver farm behind the NIC: UDP queries to
// port 53 are parsed (a single question is required), and the length of
// the first label of the query name is peeked at, since very long labels
// are typical of DNS tunnels. Queries are classed by opcode, label length
// and recursion flag; each client is policed by a packet meter picked by a
// hash of its address, in one of two limiter instances sized by their
// constructor arguments (ordinary and suspicious traffic). Trusted client
// prefixes skip the limiters. A query over its rate is answered by the NIC
// itself with a REFUSED response sent back to the client, and the refusals
// are counted per class in a register.
#include <core.p4>
#include <pna.p4>

const bit<16> ETHERTYPE_IPV4 = 0x0800;
const bit<8>  PROTO_UDP      = 17;
const bit<16> DNS_PORT       = 53;
const bit<4>  RCODE_REFUSED  = 5;

enum bit<4> DnsOpcode_t {
    QUERY  = 0,
    IQUERY = 1,
    STATUS = 2,
    NOTIFY = 4,
    UPDATE = 5
}

enum bit<2> QueryClass_t {
    ORDINARY   = 0,
    SUSPICIOUS = 1,
    REFUSE     = 2
}

error { DnsNotAQuery, DnsQuestionCount }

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

header udp_t {
    bit<16> srcPort;
    bit<16> dstPort;
    bit<16> len;
    bit<16> checksum;
}

header dns_t {
    bit<16>     id;
    bit<1>      qr;
    DnsOpcode_t opcode;
    bit<1>      aa;
    bit<1>      tc;
    bit<1>      rd;
    bit<1>      ra;
    bit<1>      z;
    bit<1>      ad;
    bit<1>      cd;
    bit<4>      rcode;
    bit<16>     qdcount;
    bit<16>     ancount;
    bit<16>     nscount;
    bit<16>     arcount;
}

struct headers_t {
    ethernet_t ethernet;
    ipv4_t     ipv4;
    udp_t      udp;
    dns_t      dns;
}

struct metadata_t {
    bit<8>       label_len;
    QueryClass_t qclass;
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
        transition select(hdr.udp.dstPort) {
            DNS_PORT: parse_dns;
            default: accept;
        }
    }
    state parse_dns {
        pkt.extract(hdr.dns);
        verify(hdr.dns.qr == 0, error.DnsNotAQuery);
        verify(hdr.dns.qdcount == 1, error.DnsQuestionCount);
        meta.label_len = pkt.lookahead<bit<8>>();
        transition accept;
    }
}

void swap<T>(inout T a, inout T b) {
    T t = a;
    a = b;
    b = t;
}

// One bank of per-client packet meters; the bank size is fixed per
// instance, and the hash seed keeps the banks' collisions apart.
control ClientLimiter(in bit<32> client, out PNA_MeterColor_t colour)
                     (bit<32> buckets, bit<16> seed) {
    Meter<bit<16>>(buckets, PNA_MeterType_t.PACKETS) meters;
    Hash<bit<16>>(PNA_HashAlgorithm_t.CRC32) bucket_hash;

    apply {
        bit<16> index = bucket_hash.get_hash(16w0, { seed, client },
                                             (bit<16>) buckets);
        colour = meters.execute(index);
    }
}

control DnsControl(inout headers_t hdr, inout metadata_t meta,
                   in pna_main_input_metadata_t istd,
                   inout pna_main_output_metadata_t ostd) {
    ClientLimiter(4096, 0x5a5a) ordinary_limiter;
    ClientLimiter(512, 0x3c3c) suspicious_limiter;
    Register<bit<32>, bit<2>>(4) refused_by_class;

    action set_class(QueryClass_t qclass) {
        meta.qclass = qclass;
    }
    @name("classify")
    table query_class {
        key = {
            hdr.dns.opcode : exact @name("opcode");
            meta.label_len : range @name("first_label_len");
            hdr.dns.rd     : ternary @name("rd");
        }
        actions = { set_class; }
        const entries = {
            (DnsOpcode_t.QUERY, 0 .. 0, _)     : set_class(QueryClass_t.ORDINARY);
            (DnsOpcode_t.QUERY, 1 .. 40, _)    : set_class(QueryClass_t.ORDINARY);
            (DnsOpcode_t.QUERY, 41 .. 63, 1)   : set_class(QueryClass_t.SUSPICIOUS);
            (DnsOpcode_t.QUERY, 41 .. 63, 0)   : set_class(QueryClass_t.ORDINARY);
            (DnsOpcode_t.NOTIFY, 0 .. 63, 0)   : set_class(QueryClass_t.ORDINARY);
        }
        const default_action = set_class(QueryClass_t.REFUSE);
    }

    action trusted() { }
    action limited() { }
    @name("clients")
    table client_policy {
        key = { hdr.ipv4.srcAddr : ternary @name("client"); }
        actions = { trusted; limited; }
        entries = {
            priority = 30: 32w0x0a000000 &&& 32w0xff000000 : trusted();
            priority = 20: 32w0xc0a80000 &&& 32w0xffff0000 : trusted();
            priority = 10: 32w0x00000000 &&& 32w0x00000000 : limited();
        }
        default_action = limited();
        size = 512;
    }

    // Turns the query into a REFUSED answer and sends it back.
    action refuse_query() {
        swap(hdr.ethernet.srcAddr, hdr.ethernet.dstAddr);
        swap(hdr.ipv4.srcAddr, hdr.ipv4.dstAddr);
        swap(hdr.udp.srcPort, hdr.udp.dstPort);
        hdr.ipv4.ttl = 64;
        hdr.udp.checksum = 0;
        hdr.dns.qr = 1;
        hdr.dns.ra = 1;
        hdr.dns.rcode = RCODE_REFUSED;
        send_to_port(istd.input_port);
        exit;
    }

    apply {
        if (istd.parser_error != error.NoError || !hdr.dns.isValid()) {
            // Not a well-formed query: pass it on to the resolvers.
            return;
        }
        query_class.apply();
        switch (client_policy.apply().action_run) {
            trusted: {
                return;
            }
        }
        PNA_MeterColor_t colour = PNA_MeterColor_t.GREEN;
        if (meta.qclass == QueryClass_t.ORDINARY) {
            ordinary_limiter.apply(hdr.ipv4.srcAddr, colour);
        } else if (meta.qclass == QueryClass_t.SUSPICIOUS) {
            suspicious_limiter.apply(hdr.ipv4.srcAddr, colour);
        } else {
            colour = PNA_MeterColor_t.RED;
        }
        if (colour == PNA_MeterColor_t.RED) {
            bit<2> c = (bit<2>) meta.qclass;
            refused_by_class.write(c, refused_by_class.read(c) + 1);
            refuse_query();
        }
    }
}

control DnsDeparser(packet_out pkt, inout headers_t hdr, in metadata_t meta,
                    in pna_main_output_metadata_t ostd) {
    InternetChecksum() ipv4_sum;
    apply {
        hdr.ipv4.hdrChecksum = 0;
        ipv4_sum.clear();
        ipv4_sum.add({ hdr.ipv4.version, hdr.ipv4.ihl, hdr.ipv4.tos,
                       hdr.ipv4.totalLen, hdr.ipv4.identification,
                       hdr.ipv4.flags, hdr.ipv4.fragOffset,
                       hdr.ipv4.ttl, hdr.ipv4.protocol, hdr.ipv4.hdrChecksum,
                       hdr.ipv4.srcAddr, hdr.ipv4.dstAddr });
        hdr.ipv4.hdrChecksum = ipv4_sum.get();
        pkt.emit(hdr.ethernet);
        pkt.emit(hdr.ipv4);
        pkt.emit(hdr.udp);
        pkt.emit(hdr.dns);
    }
}

PNA_NIC(DnsParser(), DnsControl(), DnsDeparser()) main;
