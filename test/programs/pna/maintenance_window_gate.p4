// A remote-maintenance gate on the NIC of an industrial plant's jump host.
// Equipment vendors may reach the plant's assets over their management
// protocols (SSH, RDP, VNC, and the PLC programming ports) only inside the
// maintenance windows that operations book: the controller installs each
// window as a range of the NIC's clock for one vendor and one asset, and
// removes it after it closes. Vendors are known by their source prefixes.
// Inside a window the vendor's traffic is metered per window and the time
// of its last packet kept for the audit; outside every window it is
// dropped, counted per vendor, and its connection attempts are copied to
// the security operations centre. Traffic that is no management protocol
// of a vendor passes.
#include <core.p4>
#include <pna.p4>

const bit<16> ETHERTYPE_IPV4 = 0x0800;
const bit<8>  PROTO_TCP = 6;
const bit<8>  PROTO_UDP = 17;
const bit<8>  TCP_SYN = 0x02;
const bit<8>  TCP_ACK = 0x10;
const PortId_t PLANT_PORT = (PortId_t)32w1;

typedef bit<8>  VendorId_t;
typedef bit<10> WindowId_t;
const bit<32> WINDOWS = 1024;
const bit<32> VENDORS = 256;

enum bit<8> Service_t {
    NONE   = 0,
    SSH    = 1,
    RDP    = 2,
    VNC    = 3,
    S7     = 4,
    MODBUS = 5,
    ENIP   = 6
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

header l4_ports_t {
    bit<16> srcPort;
    bit<16> dstPort;
}

header tcp_rest_t {
    bit<32> seqNo;
    bit<32> ackNo;
    bit<4>  dataOffset;
    bit<4>  res;
    bit<8>  flags;
    bit<16> window;
    bit<16> checksum;
    bit<16> urgentPtr;
}

struct headers_t {
    ethernet_t ethernet;
    ipv4_t     ipv4;
    l4_ports_t ports;
    tcp_rest_t tcp;
}

struct metadata_t {
    VendorId_t vendor;
    Service_t  service;
    WindowId_t window;
}

parser GateParser(packet_in pkt, out headers_t hdr, inout metadata_t meta,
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
        verify(hdr.ipv4.ihl >= 5, error.HeaderTooShort);
        transition select(hdr.ipv4.fragOffset, hdr.ipv4.protocol) {
            (0, PROTO_TCP): parse_tcp;
            (0, PROTO_UDP): parse_ports;
            default: accept;
        }
    }
    state parse_tcp {
        pkt.extract(hdr.ports);
        pkt.extract(hdr.tcp);
        transition accept;
    }
    state parse_ports {
        pkt.extract(hdr.ports);
        transition accept;
    }
}

control GateControl(inout headers_t hdr, inout metadata_t meta,
                    in pna_main_input_metadata_t istd,
                    inout pna_main_output_metadata_t ostd) {
    Counter<bit<32>, VendorId_t>(VENDORS, PNA_CounterType_t.PACKETS) outsideWindow;
    Meter<WindowId_t>(WINDOWS, PNA_MeterType_t.BYTES) windowRate;
    @name("window_last_use") Register<bit<64>, WindowId_t>(WINDOWS) lastUse;

    action vendor(VendorId_t id) {
        meta.vendor = id;
    }
    @name("vendor_sources") table vendorSources {
        key = { hdr.ipv4.srcAddr : lpm @name("src"); }
        actions = { vendor; NoAction; }
        default_action = NoAction;
        size = 512;
    }

    action service(Service_t s) {
        meta.service = s;
    }
    @name("management_services") table managementServices {
        key = {
            hdr.ipv4.protocol  : exact @name("protocol");
            hdr.ports.dstPort  : exact @name("dst_port");
        }
        actions = { service; NoAction; }
        const entries = {
            (PROTO_TCP, 22)    : service(Service_t.SSH);
            (PROTO_TCP, 3389)  : service(Service_t.RDP);
            (PROTO_UDP, 3389)  : service(Service_t.RDP);
            (PROTO_TCP, 5900)  : service(Service_t.VNC);
            (PROTO_TCP, 102)   : service(Service_t.S7);
            (PROTO_TCP, 502)   : service(Service_t.MODBUS);
            (PROTO_TCP, 44818) : service(Service_t.ENIP);
            (PROTO_UDP, 2222)  : service(Service_t.ENIP);
        }
        default_action = NoAction;
    }

    action open_window(WindowId_t id) {
        meta.window = id;
    }
    action closed() {
        outsideWindow.count(meta.vendor);
        drop_packet();
    }
    @name("windows") table windows {
        key = {
            meta.vendor      : exact @name("vendor");
            hdr.ipv4.dstAddr : exact @name("asset");
            meta.service     : optional @name("service");
            istd.timestamp   : range @name("time");
        }
        actions = { open_window; @defaultonly closed; }
        const default_action = closed();
        size = 4096;
    }

    apply {
        send_to_port(PLANT_PORT);
        if (istd.parser_error != error.NoError) {
            drop_packet();
            exit;
        }
        if (!hdr.ports.isValid()) {
            exit;
        }
        if (!vendorSources.apply().hit) {
            exit;
        }
        if (!managementServices.apply().hit) {
            exit;
        }
        switch (windows.apply().action_run) {
            open_window: {
                if (windowRate.execute(meta.window) == PNA_MeterColor_t.RED) {
                    drop_packet();
                }
                lastUse.write(meta.window, (bit<64>)istd.timestamp);
            }
            closed: {
                if (hdr.tcp.isValid() && (hdr.tcp.flags & (TCP_SYN | TCP_ACK)) == TCP_SYN) {
                    mirror_packet((MirrorSlotId_t)8w2, (MirrorSessionId_t)16w77);
                }
            }
        }
    }
}

control GateDeparser(packet_out pkt, inout headers_t hdr, in metadata_t meta,
                     in pna_main_output_metadata_t ostd) {
    apply {
        pkt.emit(hdr);
    }
}

PNA_NIC(GateParser(), GateControl(), GateDeparser()) main;
