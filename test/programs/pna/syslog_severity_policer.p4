// A syslog front end on the NIC of a log collection host, for the team
// that runs the site's logging. Each message, in UDP to port 514, opens
// with "<PRI>": one to three ASCII digits worth facility * 8 + severity.
// The parser peeks for the closing '>', and a header union holds the one-,
// two- or three-digit form. The control decodes it, counts messages per
// severity in a register, and meters each known sender: one that bursts
// loses its debug and informational messages first, its warnings and
// notices only when far over its rate, and never its errors or worse, nor
// anything from the security facilities. Kept messages are spread over the
// tenant's collectors by a hash of the sender, so a device's messages stay
// in order on one collector; urgent ones leave in the top class of
// service. Malformed priorities go to the CPU, anything else to the host.
#include <core.p4>
#include <pna.p4>

const bit<16> ETHERTYPE_IPV4 = 0x0800;
const bit<8>  PROTO_UDP      = 17;
const bit<16> SYSLOG_PORT    = 514;
const bit<8>  ASCII_LT       = 0x3c;   // '<'
const bit<8>  ASCII_ZERO     = 0x30;   // '0'
const bit<16> PRI_MAX        = 191;    // facility 23, severity 7
const bit<8>  DSCP_URGENT    = 0xb8;   // EF, with ECN bits clear
const PortId_t HOST_VPORT    = (PortId_t) 32w0x100;
const PortId_t CPU_PORT      = (PortId_t) 32w0xfffffffd;
const PortId_t DISCARD_VPORT = (PortId_t) 32w0x1ff;

typedef bit<3> Severity_t;
typedef bit<5> Facility_t;

header ethernet_t { bit<48> dst; bit<48> src; bit<16> etherType; }
header ipv4_t {
    bit<4>  version;  bit<4> ihl;  bit<8> diffserv;  bit<16> totalLen;
    bit<16> identification;  bit<3> flags;  bit<13> fragOffset;
    bit<8>  ttl;  bit<8> protocol;  bit<16> hdrChecksum;
    bit<32> srcAddr;
    bit<32> dstAddr;
}
header udp_t { bit<16> srcPort; bit<16> dstPort; bit<16> length; bit<16> checksum; }

// "<" and then the digits with their closing ">".
header syslog_open_t { bit<8> lt; }
header pri1_t { bit<8> d0; bit<8> gt; }
header pri2_t { bit<8> d0; bit<8> d1; bit<8> gt; }
header pri3_t { bit<8> d0; bit<8> d1; bit<8> d2; bit<8> gt; }
header_union pri_t { pri1_t one; pri2_t two; pri3_t three; }

struct headers_t {
    ethernet_t    ethernet;
    ipv4_t        ipv4;
    udp_t         udp;
    syslog_open_t open;
    pri_t         pri;
}

struct metadata_t {
    bit<16>          pri;
    Severity_t       severity;
    Facility_t       facility;
    bit<8>           senderClass;
    bit<16>          tenant;
    PNA_MeterColor_t colour;
}

// Whether an octet is an ASCII decimal digit, and its value.
bool is_digit(in bit<8> c) { return c >= ASCII_ZERO && c <= ASCII_ZERO + 9; }
bit<16> digit(in bit<8> c) { return (bit<16>) (c - ASCII_ZERO); }

parser SyslogParser(packet_in pkt, out headers_t hdr, inout metadata_t meta,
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
        // A fragment other than the first carries no priority.
        transition select(hdr.ipv4.ihl, hdr.ipv4.fragOffset, hdr.ipv4.protocol) {
            (5, 0, PROTO_UDP): parse_udp;
            default: accept;
        }
    }
    state parse_udp {
        pkt.extract(hdr.udp);
        transition select(hdr.udp.dstPort) {
            SYSLOG_PORT: parse_syslog;
            default: accept;
        }
    }
    state parse_syslog {
        transition select(pkt.lookahead<bit<8>>()) {
            ASCII_LT: parse_open;
            default: accept;
        }
    }
    // Where the '>' is tells how many digits come before it.
    state parse_open {
        pkt.extract(hdr.open);
        transition select(pkt.lookahead<bit<32>>()) {
            32w0x003e0000 &&& 32w0x00ff0000: parse_pri1;
            32w0x00003e00 &&& 32w0x0000ff00: parse_pri2;
            32w0x0000003e &&& 32w0x000000ff: parse_pri3;
            default: accept;
        }
    }
    state parse_pri1 { pkt.extract(hdr.pri.one);   transition accept; }
    state parse_pri2 { pkt.extract(hdr.pri.two);   transition accept; }
    state parse_pri3 { pkt.extract(hdr.pri.three); transition accept; }
}

control SyslogControl(inout headers_t hdr, inout metadata_t meta,
                      in pna_main_input_metadata_t istd,
                      inout pna_main_output_metadata_t ostd) {
    DirectCounter<bit<64>>(PNA_CounterType_t.PACKETS_AND_BYTES) sender_traffic;
    DirectCounter<bit<64>>(PNA_CounterType_t.PACKETS) policy_hits;
    DirectMeter(PNA_MeterType_t.PACKETS) sender_rate;
    ActionSelector(PNA_HashAlgorithm_t.CRC32, 128, 8) collector_group;
    Register<bit<32>, Severity_t>(8) by_severity;

    action to_host() { send_to_port(HOST_VPORT); }
    action to_cpu() { send_to_port(CPU_PORT); }
    action discard() { send_to_port(DISCARD_VPORT); }
    // Senders: class, tenant and rate.
    action sender(bit<8> sender_class, bit<16> tenant) {
        meta.senderClass = sender_class;
        meta.tenant = tenant;
        meta.colour = sender_rate.execute();
    }
    action unknown_sender(bit<16> tenant) {
        meta.senderClass = 0;
        meta.tenant = tenant;
    }
    table senders {
        key = { hdr.ipv4.srcAddr: lpm @name("sender"); }
        actions = { sender; @defaultonly unknown_sender; }
        // Unknown devices log to the shared tenant, unmetered.
        default_action = unknown_sender(16w1);
        pna_direct_counter = sender_traffic;
        pna_direct_meter = sender_rate;
        size = 4096;
    }
    // What a burst may cost, by severity.
    action urgent() { policy_hits.count(); }
    action keep_unless_red() { policy_hits.count(); }
    action keep_green() { policy_hits.count(); }
    action suppress() { policy_hits.count(); }
    table severity_policy {
        key = {
            meta.senderClass: ternary @name("sender_class");
            meta.facility:    ternary @name("facility");
            meta.severity:    range   @name("severity");
        }
        actions = { urgent; keep_unless_red; keep_green; suppress; }
        const default_action = keep_green();
        pna_direct_counter = policy_hits;
        // The first entry that matches wins.
        const entries = {
            (_, 4, _)        : urgent();            // auth
            (_, 10, _)       : urgent();            // authpriv
            (_, 13, _)       : urgent();            // log audit
            (_, _, 0 .. 3)   : urgent();            // emerg .. err
            (_, _, 4 .. 5)   : keep_unless_red();   // warning, notice
            (0, _, 7 .. 7)   : suppress();          // debug of unknown senders
            (_, _, 6 .. 7)   : keep_green();        // info, debug
        }
    }
    action to_collector(bit<48> mac, bit<32> addr, PortId_t port) {
        hdr.ethernet.dst = mac;
        hdr.ipv4.dstAddr = addr;
        hdr.udp.checksum = 0;   // optional over IPv4
        send_to_port(port);
    }
    table collectors {
        key = { meta.tenant: exact @name("tenant"); hdr.ipv4.srcAddr: selector; }
        actions = { to_collector; to_cpu; }
        pna_implementation = collector_group;
        size = 256;
    }

    apply {
        meta.colour = PNA_MeterColor_t.GREEN;
        if (!hdr.open.isValid() && istd.parser_error == error.NoError) {
            to_host();
            exit;
        }
        // The digits, right-aligned. A priority has no leading zero, except
        // "<0>" itself.
        bit<8> d0 = ASCII_ZERO;  bit<8> d1 = ASCII_ZERO;  bit<8> d2 = ASCII_ZERO;
        bit<8> lead = ASCII_ZERO + 1;
        if (hdr.pri.one.isValid()) {
            d2 = hdr.pri.one.d0;
        } else if (hdr.pri.two.isValid()) {
            d1 = hdr.pri.two.d0;  d2 = hdr.pri.two.d1;  lead = d1;
        } else if (hdr.pri.three.isValid()) {
            d0 = hdr.pri.three.d0;  d1 = hdr.pri.three.d1;  d2 = hdr.pri.three.d2;  lead = d0;
        }
        bool ok = hdr.pri.isValid() && is_digit(d0) && is_digit(d1) && is_digit(d2) &&
                  lead != ASCII_ZERO;
        meta.pri = digit(d0) * 100 + digit(d1) * 10 + digit(d2);
        if (istd.parser_error != error.NoError || !ok || meta.pri > PRI_MAX) {
            to_cpu();
            exit;
        }
        meta.severity = meta.pri[2:0];
        meta.facility = meta.pri[7:3];
        by_severity.write(meta.severity, by_severity.read(meta.severity) + 1);
        senders.apply();
        bool keep = false;
        switch (severity_policy.apply().action_run) {
            urgent: {
                keep = true;
                hdr.ipv4.diffserv = DSCP_URGENT;
                ostd.class_of_service = (ClassOfService_t) 8w7;
            }
            keep_unless_red: { keep = meta.colour != PNA_MeterColor_t.RED; }
            keep_green: { keep = meta.colour == PNA_MeterColor_t.GREEN; }
            suppress: { keep = false; }
        }
        if (!keep) {
            discard();
        } else if (!collectors.apply().hit) {
            to_cpu();
        }
    }
}

control SyslogDeparser(packet_out pkt, inout headers_t hdr, in metadata_t meta,
                       in pna_main_output_metadata_t ostd) {
    InternetChecksum() ip_csum;
    apply {
        // A kept message has a new destination, an urgent one a new DSCP.
        ip_csum.clear();
        ip_csum.add({ hdr.ipv4.version, hdr.ipv4.ihl, hdr.ipv4.diffserv,
                      hdr.ipv4.totalLen, hdr.ipv4.identification,
                      hdr.ipv4.flags, hdr.ipv4.fragOffset, hdr.ipv4.ttl,
                      hdr.ipv4.protocol, hdr.ipv4.srcAddr, hdr.ipv4.dstAddr });
        hdr.ipv4.hdrChecksum = ip_csum.get();
        pkt.emit(hdr.ethernet);
        pkt.emit(hdr.ipv4);
        pkt.emit(hdr.udp);
        pkt.emit(hdr.open);
        pkt.emit(hdr.pri);
    }
}

PNA_NIC(SyslogParser(), SyslogControl(), SyslogDeparser()) main;
