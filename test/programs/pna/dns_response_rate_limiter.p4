// DNS response-rate limiter (RRL) for an authoritative server behind the NIC.
// Responses the host sends (UDP source port 53) are parsed: DNS header and the
// label-length sequence of the first question (bounded parser loop, at most
// MAX_LABELS labels), then QTYPE/QCLASS. Two token buckets held in registers,
// one per client /24 and one per (client /24, name shape, qtype), limit the
// responses; a limited response is either "slipped" (truncated, TC=1, answer
// sections cleared) or sent to the discard vport, as the policy table says.
#include <core.p4>
#include <pna.p4>

#define MAX_LABELS 8

typedef bit<32> ip4_t;
type bit<16> QType_t;
typedef bit<12> BucketIdx_t;

const bit<16> ETYPE_IPV4 = 0x0800;
const bit<8>  PROTO_UDP = 17;
const bit<16> DNS_PORT = 53;
const PortId_t DISCARD_VPORT = (PortId_t)32w0x3ff;

error { DnsLabelTooLong, DnsTooManyLabels }

header ethernet_t { bit<48> dst; bit<48> src; bit<16> etype; }
header ipv4_t {
    bit<4> version; bit<4> ihl; bit<8> tos; bit<16> len; bit<16> id;
    bit<3> flags; bit<13> frag; bit<8> ttl; bit<8> proto; bit<16> csum;
    ip4_t src; ip4_t dst;
}
header udp_t { bit<16> sport; bit<16> dport; bit<16> len; bit<16> csum; }
header dns_t {
    bit<16> id;
    bit<1> qr; bit<4> opcode; bit<1> aa; bit<1> tc; bit<1> rd;
    bit<1> ra; bit<1> z; bit<1> ad; bit<1> cd; bit<4> rcode;
    bit<16> qdcount; bit<16> ancount; bit<16> nscount; bit<16> arcount;
}
header label_t { bit<2> kind; bit<6> len; varbit<504> text; }
header qtail_t { QType_t qtype; bit<16> qclass; }

struct question_t {
    label_t[MAX_LABELS] labels;
    qtail_t tail;
}
struct headers_t {
    ethernet_t eth;
    ipv4_t ipv4;
    udp_t udp;
    dns_t dns;
    question_t q;
}

struct rrl_meta_t {
    bit<8>  nlabels;
    bit<16> shape;      // sum of label lengths ++ count, the "name shape"
    bool    client_ok;
    bool    name_ok;
}
struct metadata_t { rrl_meta_t rrl; bit<2> verdict; }

// Question parser: a bounded loop over the label lengths.
parser QuestionParser(packet_in pkt, out question_t q, inout rrl_meta_t m)
                     (bit<8> max_labels) {
    state start {
        m.nlabels = 0;
        m.shape = 0;
        transition next_label;
    }
    state next_label {
        verify(m.nlabels < max_labels, error.DnsTooManyLabels);
        bit<8> lead = pkt.lookahead<bit<8>>();
        verify(lead[7:6] == 0, error.DnsLabelTooLong);
        pkt.extract(q.labels.next, (bit<32>)lead[5:0] << 3);
        transition select(lead[5:0]) {
            0: tail;
            default: count_label;
        }
    }
    state count_label {
        m.nlabels = m.nlabels + 1;
        m.shape = m.shape + (bit<16>)q.labels.last.len;
        transition next_label;
    }
    state tail {
        pkt.extract(q.tail);
        transition accept;
    }
}

parser MainParserImpl(packet_in pkt, out headers_t hdr, inout metadata_t meta,
                      in pna_main_parser_input_metadata_t istd) {
    QuestionParser(MAX_LABELS) qp;
    state start {
        pkt.extract(hdr.eth);
        transition select(hdr.eth.etype) {
            ETYPE_IPV4: ipv4;
            default: accept;
        }
    }
    state ipv4 {
        pkt.extract(hdr.ipv4);
        verify(hdr.ipv4.ihl == 5, error.HeaderTooShort);
        transition select(hdr.ipv4.proto, hdr.ipv4.frag) {
            (PROTO_UDP, 0): udp;
            default: accept;
        }
    }
    state udp {
        pkt.extract(hdr.udp);
        transition select(hdr.udp.sport) {
            DNS_PORT: dns;
            default: accept;
        }
    }
    state dns {
        pkt.extract(hdr.dns);
        transition select(hdr.dns.qr, hdr.dns.opcode, hdr.dns.qdcount) {
            (1, 0, 1): question;
            default: accept;
        }
    }
    state question {
        qp.apply(pkt, hdr.q, meta.rrl);
        transition accept;
    }
}

// Token bucket over two registers (tokens, last refill time in ms).
control TokenBucket(in BucketIdx_t idx, in bit<32> now_ms, out bool conform)
                   (bit<5> refill_shift, bit<16> burst) {
    Register<bit<16>, BucketIdx_t>(4096) tokens;
    Register<bit<32>, BucketIdx_t>(4096) last;
    apply {
        bit<16> t = tokens.read(idx);
        bit<32> elapsed = now_ms - last.read(idx);
        bit<32> add = elapsed >> refill_shift;
        if (add > (bit<32>)burst) { add = (bit<32>)burst; }
        t = t |+| add[15:0];
        if (t > burst) { t = burst; }
        conform = t != 0;
        if (conform) { t = t - 1; }
        tokens.write(idx, t);
        last.write(idx, now_ms);
    }
}

// Fold an address and a shape into a bucket index.
BucketIdx_t bucket_of(in ip4_t client, in bit<16> shape, in QType_t qt) {
    bit<24> net = client[31:8];
    if (shape == 0) {
        return net[11:0] ^ net[23:12];
    }
    return net[11:0] ^ net[23:12] ^ shape[11:0] ^ ((bit<16>)qt)[11:0];
}

bool slip_response(inout dns_t d, in bit<2> verdict) {
    if (verdict != 2w1) { return false; }
    d.tc = 1;
    d.ancount = 0;
    d.nscount = 0;
    d.arcount = 0;
    return true;
}

control MainControlImpl(inout headers_t hdr, inout metadata_t meta,
                        in pna_main_input_metadata_t istd,
                        inout pna_main_output_metadata_t ostd) {
    TokenBucket(5w4, 16w64) per_client;   // ~62 responses/s, burst 64
    TokenBucket(5w6, 16w8)  per_name;     // ~15 responses/s, burst 8
    bit<32> now_ms = (bit<32>)((bit<64>)istd.timestamp >> 10);

    action exempt() { meta.verdict = 0; }
    action limit_slip() { meta.verdict = 1; }
    action limit_drop() { meta.verdict = 2; }
    action limit_log_only() { meta.verdict = 3; }

    @name("rrl_policy") table policy {
        key = {
            hdr.ipv4.dst[31:8] : lpm @name("client_net");
            hdr.q.tail.qtype   : ternary @name("qtype");
        }
        actions = { exempt; limit_slip; limit_drop; limit_log_only; }
        default_action = limit_slip();
        const entries = {
            // 10.0.0.0/8 monitoring: never limited
            (8w10 ++ 16w0 &&& 24w0xff0000, _): exempt();
            // ANY queries from anywhere are dropped when limited
            (_, (QType_t)16w255): limit_drop();
            // 192.168.0.0/16, TXT: log only
            ((bit<24>)(16w0xc0a8 ++ 8w0) &&& 0xffff00, (QType_t)(8w0 ++ 8w16)): limit_log_only();
        }
        size = 256;
    }

    table known_resolver {
        key = { hdr.ipv4.dst: exact; }
        actions = { NoAction; }
        default_action = NoAction();
        size = 1024;
    }

    apply {
        if (!hdr.dns.isValid() || !hdr.q.tail.isValid()) { return; }
        if (known_resolver.apply().hit) { return; }
        switch (policy.apply().action_run) {
            exempt: { return; }
            limit_slip:
            limit_drop: {
                per_client.apply(bucket_of(hdr.ipv4.dst, 0, hdr.q.tail.qtype),
                                 now_ms, meta.rrl.client_ok);
            }
            default: {
                per_client.apply(bucket_of(hdr.ipv4.dst, 0, hdr.q.tail.qtype),
                                 now_ms, meta.rrl.client_ok);
                meta.rrl.client_ok = true;
            }
        }
        per_name.apply(bucket_of(hdr.ipv4.dst, meta.rrl.shape ^ (8w0 ++ meta.rrl.nlabels),
                                 hdr.q.tail.qtype),
                       now_ms, meta.rrl.name_ok);
        if (meta.rrl.client_ok && meta.rrl.name_ok) { return; }
        if (slip_response(hdr.dns, meta.verdict)) {
            hdr.udp.csum = 0;
        } else if (meta.verdict == 2) {
            send_to_port(DISCARD_VPORT);
        }
    }
}

control MainDeparserImpl(packet_out pkt, inout headers_t hdr, in metadata_t meta,
                         in pna_main_output_metadata_t ostd) {
    apply {
        pkt.emit(hdr.eth);
        pkt.emit(hdr.ipv4);
        pkt.emit(hdr.udp);
        pkt.emit(hdr.dns);
        pkt.emit(hdr.q);
    }
}

PNA_NIC(MainParserImpl(), MainControlImpl(), MainDeparserImpl()) main;
