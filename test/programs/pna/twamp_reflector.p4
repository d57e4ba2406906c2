// A TWAMP-Light session reflector on the PNA NIC. Test packets come to a
// UDP port the controller opens per session (over IPv4 or IPv6, a header
// union); each carries the sender's sequence number, timestamp and error
// estimate, padded so that the reply fits in the same packet. The reflector
// keeps its own sequence number per session in a register and counts the
// session's test packets, stamps the receive and the transmit time, copies
// the sender's fields and TTL into the reply, swaps addresses and ports and
// sends the packet back out of the port it came in on. The UDP checksum is
// updated for the words the reply changed, the IPv4 header checksum for
// the TTL. Sessions in a mode the reflector does not serve, or unknown
// ones, go to the host untouched.
#include <core.p4>
#include <pna.p4>

const bit<16> ETHERTYPE_IPV4 = 0x0800;
const bit<16> ETHERTYPE_IPV6 = 0x86dd;
const bit<8>  PROTO_UDP = 17;
const PortId_t HOST_VPORT = (PortId_t)32w0x100;
const bit<8>  REPLY_TTL = 255;

typedef bit<10> SessionIdx_t;
const bit<32> SESSIONS = 1024;

// How a session was set up; only the unauthenticated mode is reflected here.
enum bit<2> TwampMode_t {
    UNAUTHENTICATED = 1,
    AUTHENTICATED   = 2,
    ENCRYPTED       = 3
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

header ipv6_t {
    bit<4>   version;
    bit<8>   trafficClass;
    bit<20>  flowLabel;
    bit<16>  payloadLen;
    bit<8>   nextHdr;
    bit<8>   hopLimit;
    bit<128> srcAddr;
    bit<128> dstAddr;
}

header_union ip_t {
    ipv4_t v4;
    ipv6_t v6;
}

header udp_t {
    bit<16> srcPort;
    bit<16> dstPort;
    bit<16> length;
    bit<16> checksum;
}

// The sender's test packet followed by the room the reply needs: what the
// sender sends there is padding (zero), which the reply overwrites. The
// last byte keeps the room a whole number of 16-bit words.
header twamp_t {
    bit<32> seqNo;
    bit<64> timestamp;
    bit<16> errEstimate;
    bit<16> mbz0;
    bit<64> rxTimestamp;
    bit<32> senderSeqNo;
    bit<64> senderTimestamp;
    bit<16> senderErrEstimate;
    bit<16> mbz1;
    bit<8>  senderTtl;
    bit<8>  pad;
}

struct headers_t {
    ethernet_t ethernet;
    ip_t       ip;
    udp_t      udp;
    twamp_t    twamp;
}

struct metadata_t {
    bit<8>       rxTtl;
    bit<64>      rxTime;
    SessionIdx_t session;
    TwampMode_t  mode;
    twamp_t      sent;      // the test packet's words, for the checksum
}

// The NIC's clock counts microseconds since it started; the controller
// gives the NTP second at which it started, and a microsecond is close
// enough to 4295 units of the NTP fraction for the reflector's error
// estimate (which says so: its scale and multiplier below).
bit<64> ntp_time(in bit<32> epochSeconds, in bit<64> micros) {
    bit<32> seconds = epochSeconds + (bit<32>)(micros >> 20);
    bit<32> fraction = (bit<32>)(micros & 0xfffff) << 12;
    return seconds ++ fraction;
}

// The reply's fields, from the test packet it overwrites.
void reflect_fields(inout twamp_t t, in bit<8> rxTtl, in bit<32> epoch,
                    in bit<64> rxTime, in bit<32> seq, in bit<64> txTime) {
    t.senderSeqNo = t.seqNo;
    t.senderTimestamp = t.timestamp;
    t.senderErrEstimate = t.errEstimate;
    t.senderTtl = rxTtl;
    t.rxTimestamp = ntp_time(epoch, rxTime);
    t.seqNo = seq;
    t.timestamp = ntp_time(epoch, txTime);
    // S=0 (not synchronised), Z=0 (NTP format), scale 0, multiplier 1.
    t.errEstimate = 16w0x0001;
    t.mbz0 = 0;
    t.mbz1 = 0;
    t.pad = 0;
}

parser ReflectorParser(packet_in pkt, out headers_t hdr, inout metadata_t meta,
                       in pna_main_parser_input_metadata_t istd) {
    state start {
        pkt.extract(hdr.ethernet);
        transition select(hdr.ethernet.etherType) {
            ETHERTYPE_IPV4: parse_ipv4;
            ETHERTYPE_IPV6: parse_ipv6;
            default: accept;
        }
    }
    state parse_ipv4 {
        pkt.extract(hdr.ip.v4);
        meta.rxTtl = hdr.ip.v4.ttl;
        transition select(hdr.ip.v4.ihl, hdr.ip.v4.fragOffset, hdr.ip.v4.protocol) {
            (5, 0, PROTO_UDP): parse_udp;
            default: accept;
        }
    }
    state parse_ipv6 {
        pkt.extract(hdr.ip.v6);
        meta.rxTtl = hdr.ip.v6.hopLimit;
        transition select(hdr.ip.v6.nextHdr) {
            PROTO_UDP: parse_udp;
            default: accept;
        }
    }
    state parse_udp {
        pkt.extract(hdr.udp);
        // A test packet shorter than the reply is not one we can reflect
        // in place: leave it to the host.
        transition select(hdr.udp.length) {
            0 .. 49: accept;
            default: parse_twamp;
        }
    }
    state parse_twamp {
        pkt.extract(hdr.twamp);
        transition accept;
    }
}

control ReflectorControl(inout headers_t hdr, inout metadata_t meta,
                         in pna_main_input_metadata_t istd,
                         inout pna_main_output_metadata_t ostd) {
    Register<bit<32>, SessionIdx_t>(SESSIONS) reflector_seq;
    DirectCounter<bit<64>>(PNA_CounterType_t.PACKETS_AND_BYTES) session_packets;
    bit<32> epoch = 0;

    action to_host() {
        send_to_port(HOST_VPORT);
    }
    action session(SessionIdx_t idx, TwampMode_t mode) {
        meta.session = idx;
        meta.mode = mode;
    }
    // Sessions are named by where the test packets go (our address's low
    // word and port) and where they come from.
    table sessions {
        key = {
            hdr.ip.v4.isValid() : exact @name("is_v4");
            hdr.ip.v4.dstAddr   : ternary @name("v4_dst");
            hdr.ip.v6.dstAddr[31:0] : ternary @name("v6_dst_low");
            hdr.udp.dstPort     : exact @name("port");
            hdr.udp.srcPort     : exact @name("sender_port");
        }
        actions = { session; @defaultonly to_host; }
        const default_action = to_host();
        pna_direct_counter = session_packets;
        size = SESSIONS;
    }

    action set_epoch(bit<32> seconds) {
        epoch = seconds;
    }
    table clock {
        key = { }
        actions = { set_epoch; }
        default_action = set_epoch(0);
        size = 1;
    }

    apply {
        meta.rxTime = (bit<64>)istd.timestamp;
        meta.sent = hdr.twamp;
        if (!hdr.twamp.isValid()) {
            to_host();
            return;
        }
        switch (sessions.apply().action_run) {
            to_host: { return; }
            default: { }
        }
        // Over IPv4 a zero UDP checksum means none; an update of it would
        // not be one, so the host's reflector answers those.
        if (meta.mode != TwampMode_t.UNAUTHENTICATED ||
            (hdr.ip.v4.isValid() && hdr.udp.checksum == 0)) {
            to_host();
            return;
        }
        clock.apply();

        bit<32> seq = reflector_seq.read(meta.session);
        reflector_seq.write(meta.session, seq + 1);

        reflect_fields(hdr.twamp, meta.rxTtl, epoch, meta.rxTime, seq,
                       (bit<64>)istd.timestamp);
        // Swapping addresses and ports leaves the sums as they were.
        bit<16> p = hdr.udp.srcPort;
        hdr.udp.srcPort = hdr.udp.dstPort;
        hdr.udp.dstPort = p;
        bit<48> mac = hdr.ethernet.srcAddr;
        hdr.ethernet.srcAddr = hdr.ethernet.dstAddr;
        hdr.ethernet.dstAddr = mac;
        if (hdr.ip.v4.isValid()) {
            bit<32> a = hdr.ip.v4.srcAddr;
            hdr.ip.v4.srcAddr = hdr.ip.v4.dstAddr;
            hdr.ip.v4.dstAddr = a;
            hdr.ip.v4.ttl = REPLY_TTL;
        } else {
            bit<128> a6 = hdr.ip.v6.srcAddr;
            hdr.ip.v6.srcAddr = hdr.ip.v6.dstAddr;
            hdr.ip.v6.dstAddr = a6;
            hdr.ip.v6.hopLimit = REPLY_TTL;
        }
        send_to_port(istd.input_port);
    }
}

control ReflectorDeparser(packet_out pkt, inout headers_t hdr, in metadata_t meta,
                          in pna_main_output_metadata_t ostd) {
    InternetChecksum() udp_sum;
    InternetChecksum() ip_sum;
    apply {
        // Only the reply's own words and the TTL changed: each sum loses the
        // old ones and gains the new. A packet not reflected has the same
        // words on both sides.
        udp_sum.set_state(~hdr.udp.checksum);
        udp_sum.subtract(meta.sent);
        udp_sum.add(hdr.twamp);
        hdr.udp.checksum = udp_sum.get();

        ip_sum.set_state(~hdr.ip.v4.hdrChecksum);
        ip_sum.subtract({meta.rxTtl, hdr.ip.v4.protocol});
        ip_sum.add({hdr.ip.v4.ttl, hdr.ip.v4.protocol});
        hdr.ip.v4.hdrChecksum = ip_sum.get();

        pkt.emit(hdr.ethernet);
        pkt.emit(hdr.ip);
        pkt.emit(hdr.udp);
        pkt.emit(hdr.twamp);
    }
}

PNA_NIC(ReflectorParser(), ReflectorControl(), ReflectorDeparser()) main;
