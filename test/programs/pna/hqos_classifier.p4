// A hierarchical QoS classifier for the traffic a host sends, ahead of the
// NIC's transmit scheduler. Three levels decide a packet's queue and mark:
// the virtual port gives the tenant, which owns a rate (a metered cell per
// tenant); inside the tenant, the packet's application class comes from
// ordered rules on addresses, protocol and port ranges, each class with
// its own direct meter; last, the colours of the two levels are combined
// into the drop precedence, which with the class picks the scheduler queue
// and the DSCP written into the packet. The two metering levels share one
// control, instantiated per level with its own cell type and size. Packets
// from the network only have their DSCP trusted or reset, by port. A DSCP
// rewrite mends the IPv4 header checksum incrementally.
#include <core.p4>
#include <pna.p4>

const bit<16> ETHERTYPE_IPV4 = 0x0800;
const bit<16> ETHERTYPE_VLAN = 0x8100;
const bit<8>  PROTO_TCP = 6;
const bit<8>  PROTO_UDP = 17;

typedef bit<10> tenant_t;
typedef bit<4>  class_t;

// The NIC numbers its network ports first; every higher port is a vport of
// the host.
const PortIdUint_t NET_PORTS = 4;

bool from_network(in PortId_t port) {
    return (PortIdUint_t) port < NET_PORTS;
}

// Drop precedence, low to high.
enum bit<2> Precedence {
    LOW    = 0,
    MEDIUM = 1,
    HIGH   = 2
}

header ethernet_t {
    bit<48> dst;
    bit<48> src;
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
    bit<6>  dscp;
    bit<2>  ecn;
    bit<16> totalLen;
    bit<16> id;
    bit<3>  flags;
    bit<13> fragOffset;
    bit<8>  ttl;
    bit<8>  protocol;
    bit<16> checksum;
    bit<32> src;
    bit<32> dst;
}

header ports_t {
    bit<16> src;
    bit<16> dst;
}

struct headers_t {
    ethernet_t ethernet;
    vlan_t     vlan;
    ipv4_t     ipv4;
    ports_t    ports;
}

struct level_t {
    PNA_MeterColor_t color;
    bool             metered;
}

struct metadata_t {
    tenant_t   tenant;
    class_t    cls;
    level_t    tenantLevel;
    level_t    classLevel;
    Precedence prec;
    bit<8>     queue;
    bit<16>    firstWord;
}

parser QosParser(packet_in pkt, out headers_t hdr, inout metadata_t meta,
                 in pna_main_parser_input_metadata_t istd) {
    state start {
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
        transition select(hdr.ipv4.ihl, hdr.ipv4.fragOffset, hdr.ipv4.protocol) {
            (5, 0, PROTO_TCP): parse_ports;
            (5, 0, PROTO_UDP): parse_ports;
            default: accept;
        }
    }
    state parse_ports {
        pkt.extract(hdr.ports);
        transition accept;
    }
}

// One metering level: a cell per index, measured in bytes; a level that
// was not asked to meter leaves its colour green.
control LevelMeter<I>(in I index, in bool active, out level_t level)(bit<32> cells) {
    Meter<I>(cells, PNA_MeterType_t.BYTES) rate;
    apply {
        level.metered = active;
        level.color = PNA_MeterColor_t.GREEN;
        if (active) {
            level.color = rate.execute(index);
        }
    }
}

// Combined colour: red at either level is high precedence; yellow at the
// class level only is medium; yellow at the tenant level lowers by one.
Precedence combine(in level_t tenant, in level_t cls) {
    if (tenant.color == PNA_MeterColor_t.RED || cls.color == PNA_MeterColor_t.RED) {
        return Precedence.HIGH;
    }
    if (tenant.color == PNA_MeterColor_t.YELLOW) {
        return cls.color == PNA_MeterColor_t.YELLOW ? Precedence.HIGH : Precedence.MEDIUM;
    }
    return cls.color == PNA_MeterColor_t.YELLOW ? Precedence.MEDIUM : Precedence.LOW;
}

control QosControl(inout headers_t hdr, inout metadata_t meta,
                   in pna_main_input_metadata_t istd,
                   inout pna_main_output_metadata_t ostd) {
    LevelMeter<tenant_t>(1024) tenantMeter;
    LevelMeter<bit<14>>(16384) classMeter;
    DirectCounter<bit<64>>(PNA_CounterType_t.PACKETS_AND_BYTES) tenantHits;
    DirectMeter(PNA_MeterType_t.BYTES) classBurst;

    bool tenantMetered = false;
    bool classMetered = false;
    bool burstRed = false;

    action tenant(tenant_t id, bit<1> metered) {
        tenantHits.count();
        meta.tenant = id;
        tenantMetered = metered == 1;
    }
    action no_tenant() {
        tenantHits.count();
        meta.tenant = 0;
    }
    table tenants {
        key = {
            istd.input_port : exact @name("vport");
            hdr.vlan.vid    : ternary @name("vid");
        }
        actions = { tenant; no_tenant; }
        const default_action = no_tenant();
        pna_direct_counter = tenantHits;
        size = 4096;
    }

    // The class's own burst allowance runs first: a class out of it is red
    // whatever its cell says.
    action app_class(class_t cls, bit<1> metered) {
        meta.cls = cls;
        classMetered = metered == 1;
        PNA_MeterColor_t burst = classBurst.execute();
        if (burst == PNA_MeterColor_t.RED) {
            burstRed = true;
        }
    }
    action default_class() {
        meta.cls = 0;
        classMetered = false;
    }
    table app_classes {
        key = {
            meta.tenant       : exact @name("tenant");
            hdr.ipv4.dst      : ternary @name("dst");
            hdr.ipv4.protocol : ternary @name("proto");
            hdr.ports.dst     : range @name("dport");
        }
        actions = { app_class; default_class; }
        const default_action = default_class();
        pna_direct_meter = classBurst;
        size = 16384;
    }

    action queue(bit<8> q, bit<6> dscp) {
        meta.queue = q;
        hdr.ipv4.dscp = dscp;
    }
    table queues {
        key = {
            meta.cls  : exact @name("class");
            meta.prec : exact @name("precedence");
        }
        actions = { queue; NoAction; }
        const default_action = NoAction();
        const entries = {
            (0, Precedence.LOW)    : queue(0, 0);
            (0, Precedence.MEDIUM) : queue(0, 0);
            (0, Precedence.HIGH)   : queue(1, 8);
            (1, Precedence.LOW)    : queue(6, 46);
            (1, Precedence.MEDIUM) : queue(5, 34);
            (1, Precedence.HIGH)   : queue(5, 36);
        }
        size = 64;
    }

    action trust(bit<1> keep) {
        hdr.ipv4.dscp = keep == 1 ? hdr.ipv4.dscp : 6w0;
    }
    table network_trust {
        key = { istd.input_port : exact @name("port"); }
        actions = { trust; }
        default_action = trust(0);
        size = 64;
    }

    apply {
        if (!hdr.ipv4.isValid()) {
            return;
        }
        meta.firstWord = hdr.ipv4.version ++ hdr.ipv4.ihl ++ hdr.ipv4.dscp ++ hdr.ipv4.ecn;
        if (from_network(istd.input_port)) {
            network_trust.apply();
        } else {
            meta.classLevel = { PNA_MeterColor_t.GREEN, false };
            tenants.apply();
            tenantMeter.apply(meta.tenant, tenantMetered, meta.tenantLevel);
            if (meta.tenant != 0) {
                app_classes.apply();
                classMeter.apply(meta.tenant ++ meta.cls, classMetered, meta.classLevel);
                if (burstRed) {
                    meta.classLevel.color = PNA_MeterColor_t.RED;
                }
            }
            meta.prec = combine(meta.tenantLevel, meta.classLevel);
            queues.apply();
            ostd.class_of_service = (ClassOfService_t) meta.queue;
        }
    }
}

control QosDeparser(packet_out pkt, inout headers_t hdr, in metadata_t meta,
                    in pna_main_output_metadata_t ostd) {
    // The DSCP shares the header's first 16-bit word with the version, the
    // header length and ECN: the checksum is mended by that word alone.
    InternetChecksum() ipSum;
    apply {
        // A packet without IPv4 changes only the invalid header's fields.
        ipSum.set_state(~hdr.ipv4.checksum);
        ipSum.subtract(meta.firstWord);
        ipSum.add({ hdr.ipv4.version, hdr.ipv4.ihl, hdr.ipv4.dscp, hdr.ipv4.ecn });
        hdr.ipv4.checksum = ipSum.get();
        pkt.emit(hdr.ethernet);
        pkt.emit(hdr.vlan);
        pkt.emit(hdr.ipv4);
        pkt.emit(hdr.ports);
    }
}

PNA_NIC(QosParser(), QosControl(), QosDeparser()) main;
