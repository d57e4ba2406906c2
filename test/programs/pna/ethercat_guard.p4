// EtherCAT frame guard for virtual masters: rate-limits each master, turns
// datagrams it may not send into no-ops and keeps per-command statistics.
#include <core.p4>
#include <pna.p4>

const bit<16> ETHERTYPE_VLAN    = 0x8100;
const bit<16> ETHERTYPE_ETHERCAT = 0x88a4;
const bit<4>  ECAT_TYPE_COMMANDS = 1;
const bit<4>  ECAT_TYPE_MAILBOX  = 5;
const PortId_t FIELDBUS_PORT = (PortId_t) 32w1;
const PortId_t SINK_PORT     = (PortId_t) 32w0xfffffff0;
const PortId_t CPU_PORT      = (PortId_t) 32w0xfffffffd;

// Datagram commands.
const bit<8> CMD_NOP  = 0;
const bit<8> CMD_APWR = 2;
const bit<8> CMD_FPRD = 4;
const bit<8> CMD_FPWR = 5;
const bit<8> CMD_BRD  = 7;
const bit<8> CMD_BWR  = 8;
const bit<8> CMD_LRD  = 10;
const bit<8> CMD_LWR  = 11;
const bit<8> CMD_LRW  = 12;

enum bit<2> Verdict_t { ALLOW = 0, MASK = 1, REFUSE = 2 }

error { TooManyDatagrams }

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

header ecat_t {
    bit<11> length;
    bit<1>  reserved;
    bit<4>  frameType;
}

// The fixed part of a datagram, read ahead to learn the data length.
header dg_fixed_t {
    bit<8>  cmd;
    bit<8>  idx;
    bit<16> adp;
    bit<16> ado;
    bit<11> len;
    bit<3>  reserved;
    bit<1>  circulated;
    bit<1>  more;
    bit<16> irq;
}

header dg_t {
    bit<8>       cmd;
    bit<8>       idx;
    bit<16>      adp;
    bit<16>      ado;
    bit<11>      len;
    bit<3>       reserved;
    bit<1>       circulated;
    bit<1>       more;
    bit<16>      irq;
    varbit<4096> data;
}

header wkc_t {
    bit<16> count;
}

struct headers_t {
    ethernet_t ethernet;
    vlan_t     vlan;
    ecat_t     ecat;
    dg_t[4]    dg;
    wkc_t[4]   wkc;
}

struct metadata_t {
    bit<3>           datagrams;
    bool             privileged;
    PNA_MeterColor_t color;
}

parser EcatParser(packet_in pkt, out headers_t hdr, inout metadata_t meta,
                  in pna_main_parser_input_metadata_t istd) {
    state start {
        pkt.extract(hdr.ethernet);
        transition select(hdr.ethernet.etherType) {
            ETHERTYPE_VLAN: parse_vlan;
            ETHERTYPE_ETHERCAT: parse_ecat;
            default: accept;
        }
    }
    state parse_vlan {
        pkt.extract(hdr.vlan);
        transition select(hdr.vlan.etherType) {
            ETHERTYPE_ETHERCAT: parse_ecat;
            default: accept;
        }
    }
    state parse_ecat {
        pkt.extract(hdr.ecat);
        transition select(hdr.ecat.frameType) {
            ECAT_TYPE_COMMANDS: parse_datagram;
            default: accept;
        }
    }
    // One datagram and its working counter per round, as long as the
    // previous one says more follow.
    state parse_datagram {
        verify(meta.datagrams < 4, error.TooManyDatagrams);
        dg_fixed_t f = pkt.lookahead<dg_fixed_t>();
        pkt.extract(hdr.dg.next, (bit<32>) f.len << 3);
        pkt.extract(hdr.wkc.next);
        meta.datagrams = meta.datagrams + 1;
        transition select(f.more) {
            1: parse_datagram;
            default: accept;
        }
    }
}

// The policy for one datagram of an unprivileged master.
control DatagramGuard(inout bit<8> cmd, in bit<16> ado, in bit<11> len,
                      inout Verdict_t worst) {
    Verdict_t v = Verdict_t.ALLOW;
    action allow() {
        v = Verdict_t.ALLOW;
    }
    action mask() {
        v = Verdict_t.MASK;
    }
    action refuse() {
        v = Verdict_t.REFUSE;
    }
    // Process data and reads of the slave registers pass; writes to the
    // register area and broadcast writes become no-ops; auto-increment
    // writes, which renumber the ring, refuse the frame.
    table policy {
        key = {
            cmd : ternary @name("cmd");
            ado : range   @name("offset");
            len : range   @name("length");
        }
        actions = { allow; mask; refuse; }
        const entries = {
            (CMD_NOP, _, _)                     : allow();
            (CMD_LRD, _, 0 .. 1024)             : allow();
            (CMD_LWR, _, 0 .. 1024)             : allow();
            (CMD_LRW, _, 0 .. 1024)             : allow();
            (CMD_FPRD, 0x0000 .. 0x0fff, _)     : allow();
            (CMD_BRD, 0x0000 .. 0x0fff, 0 .. 2) : allow();
            (CMD_FPWR, 0x0000 .. 0x0fff, _)     : mask();
            (CMD_BWR, _, _)                     : mask();
            (CMD_APWR, _, _)                    : refuse();
        }
        const default_action = mask();
    }
    apply {
        policy.apply();
        if (v == Verdict_t.MASK) {
            cmd = CMD_NOP;
        }
        if ((bit<2>) v > (bit<2>) worst) {
            worst = v;
        }
    }
}

// Datagrams and data bytes seen per command.
control CommandStats(in bit<8> cmd, in bit<11> len) {
    Register<bit<32>, bit<4>>(16) datagrams;
    Register<bit<32>, bit<4>>(16) bytes;
    apply {
        bit<4> slot = cmd > 14 ? 4w15 : cmd[3:0];
        datagrams.write(slot, datagrams.read(slot) + 1);
        bytes.write(slot, bytes.read(slot) + (bit<32>) len);
    }
}

control EcatControl(inout headers_t hdr, inout metadata_t meta,
                    in pna_main_input_metadata_t istd,
                    inout pna_main_output_metadata_t ostd) {
    DirectMeter(PNA_MeterType_t.PACKETS) master_rate;
    DatagramGuard() guard0;
    DatagramGuard() guard1;
    DatagramGuard() guard2;
    DatagramGuard() guard3;
    CommandStats() stats;
    Verdict_t worst = Verdict_t.ALLOW;

    action master(bit<1> privileged) {
        meta.privileged = privileged == 1;
        meta.color = master_rate.execute();
    }
    action stranger() {
        meta.privileged = false;
        meta.color = PNA_MeterColor_t.RED;
    }
    table masters {
        key = {
            istd.input_port     : exact @name("vport");
            hdr.ethernet.src    : exact @name("mac");
        }
        actions = { master; stranger; }
        const default_action = stranger();
        pna_direct_meter = master_rate;
        size = 64;
    }

    apply {
        if (!hdr.ecat.isValid()) {
            return;
        }
        if (istd.input_port == FIELDBUS_PORT) {
            // Frames back from the ring go to the master they came from,
            // which the control plane finds by the source address.
            send_to_port(CPU_PORT);
            return;
        }
        if (istd.parser_error != error.NoError) {
            send_to_port(SINK_PORT);
            return;
        }
        masters.apply();
        if (meta.color == PNA_MeterColor_t.RED) {
            send_to_port(SINK_PORT);
            return;
        }
        if (!meta.privileged && hdr.ecat.frameType != ECAT_TYPE_MAILBOX) {
            if (hdr.dg[0].isValid()) {
                guard0.apply(hdr.dg[0].cmd, hdr.dg[0].ado, hdr.dg[0].len, worst);
            }
            if (hdr.dg[1].isValid()) {
                guard1.apply(hdr.dg[1].cmd, hdr.dg[1].ado, hdr.dg[1].len, worst);
            }
            if (hdr.dg[2].isValid()) {
                guard2.apply(hdr.dg[2].cmd, hdr.dg[2].ado, hdr.dg[2].len, worst);
            }
            if (hdr.dg[3].isValid()) {
                guard3.apply(hdr.dg[3].cmd, hdr.dg[3].ado, hdr.dg[3].len, worst);
            }
        }
        if (worst == Verdict_t.REFUSE) {
            send_to_port(SINK_PORT);
            return;
        }
        if (hdr.dg[0].isValid()) {
            stats.apply(hdr.dg[0].cmd, hdr.dg[0].len);
        }
        if (hdr.dg[1].isValid()) {
            stats.apply(hdr.dg[1].cmd, hdr.dg[1].len);
        }
        send_to_port(FIELDBUS_PORT);
    }
}

// Each datagram is followed by its own working counter.
control EcatDeparser(packet_out pkt, inout headers_t hdr, in metadata_t meta,
                     in pna_main_output_metadata_t ostd) {
    apply {
        pkt.emit(hdr.ethernet);
        pkt.emit(hdr.vlan);
        pkt.emit(hdr.ecat);
        pkt.emit(hdr.dg[0]);
        pkt.emit(hdr.wkc[0]);
        pkt.emit(hdr.dg[1]);
        pkt.emit(hdr.wkc[1]);
        pkt.emit(hdr.dg[2]);
        pkt.emit(hdr.wkc[2]);
        pkt.emit(hdr.dg[3]);
        pkt.emit(hdr.wkc[3]);
    }
}

PNA_NIC(EcatParser(), EcatControl(), EcatDeparser()) main;
