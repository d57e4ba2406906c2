// An industrial-control firewall for Modbus/TCP on the PNA NIC, in front
// of a cell of PLCs. Frames may carry up to two VLAN tags (a header
// stack); IPv4 and TCP options are kept as varbit fields so that the
// Modbus application header (MBAP) behind them can be reached. A request
// to port 502 is checked three ways: the client's role comes from an lpm
// table on its address (with a direct counter per entry), the function
// code and the register address it touches are checked against the role
// by range entries, and writes are paced per client in registers (a
// minimum gap between two writes). Exception responses from the PLCs are
// counted by exception code. Everything else follows a small ternary ACL.
#include <core.p4>
#include <pna.p4>

const bit<16> ETHERTYPE_IPV4 = 0x0800;
const bit<16> ETHERTYPE_VLAN = 0x8100;
const bit<16> ETHERTYPE_QINQ = 0x88a8;
const bit<8>  PROTO_TCP = 6;
const bit<16> MODBUS_PORT = 502;

const PortId_t PLC_SIDE_PORT = (PortId_t) 32w0;
const PortId_t OT_SIDE_PORT  = (PortId_t) 32w1;
const PortId_t MONITOR_PORT  = (PortId_t) 32w7;

const bit<32> CLIENT_SLOTS = 1024;
typedef bit<10> ClientSlot_t;

// Modbus function codes this firewall knows by name.
const bit<8> FC_READ_COILS        = 0x01;
const bit<8> FC_WRITE_COIL        = 0x05;
const bit<8> FC_WRITE_REGISTER    = 0x06;
const bit<8> FC_WRITE_COILS       = 0x0f;
const bit<8> FC_WRITE_REGISTERS   = 0x10;

// Observers (HMI screens) read; operators also write single set-points;
// engineers write anything outside the safety area.
enum bit<8> Role { NONE = 0, OBSERVER = 1, OPERATOR = 2, ENGINEER = 3 }

error { NotModbus, ShortMbap }

header ethernet_t { bit<48> dstAddr; bit<48> srcAddr; bit<16> etherType; }
header vlan_t { bit<3> pcp; bit<1> dei; bit<12> vid; bit<16> etherType; }

header ipv4_t {
    bit<4>  version;  bit<4>  ihl;      bit<8>  diffserv;  bit<16> totalLen;
    bit<16> identification;     bit<3>  flags;     bit<13> fragOffset;
    bit<8>  ttl;      bit<8>  protocol; bit<16> hdrChecksum;
    bit<32> srcAddr;  bit<32> dstAddr;
}

header tcp_t {
    bit<16> srcPort;    bit<16> dstPort;
    bit<32> seqNo;      bit<32> ackNo;
    bit<4>  dataOffset; bit<4>  res;      bit<8> flags;  bit<16> window;
    bit<16> checksum;   bit<16> urgentPtr;
}

// IPv4 or TCP options: up to 40 bytes either way.
header options_t { varbit<320> bytes; }

// The Modbus application protocol header and the function code.
header mbap_t {
    bit<16> transactionId; bit<16> protocolId; bit<16> length;
    bit<8>  unitId;        bit<8>  function;
}

// Start address and quantity (or value) of functions 1-6, 15 and 16.
header modbus_span_t { bit<16> address; bit<16> quantity; }

// The exception code behind a function code with the top bit set.
header modbus_exception_t { bit<8> code; }

struct headers_t {
    ethernet_t         ethernet;
    vlan_t[2]          vlan;
    ipv4_t             ipv4;
    options_t          ipv4_opts;
    tcp_t              tcp;
    options_t          tcp_opts;
    mbap_t             mbap;
    modbus_span_t      span;
    modbus_exception_t exc;
}

struct metadata_t {
    bit<16>      payloadLen;
    bool         toServer;
    Role         role;
    ClientSlot_t slot;
    bit<32>      minWriteGap;
    bool         isWrite;
    bit<16>      lastAddress;
    bit<8>       reason;
}

// The last register (or coil) address a request touches, and whether it
// changes the PLC's state. Single writes touch one address.
void decode_span(in bit<8> function, in modbus_span_t span,
                 out bit<16> last, out bool isWrite) {
    isWrite = function == FC_WRITE_COIL || function == FC_WRITE_REGISTER
           || function == FC_WRITE_COILS || function == FC_WRITE_REGISTERS;
    if (function == FC_WRITE_COIL || function == FC_WRITE_REGISTER
            || span.quantity == 0) {
        last = span.address;
    } else {
        last = span.address + (span.quantity - 1);
    }
}

parser ModbusParser(packet_in pkt, out headers_t hdr, inout metadata_t meta,
                    in pna_main_parser_input_metadata_t istd) {
    state start {
        pkt.extract(hdr.ethernet);
        transition select(hdr.ethernet.etherType) {
            ETHERTYPE_QINQ: parse_vlan;
            ETHERTYPE_VLAN: parse_vlan;
            ETHERTYPE_IPV4: parse_ipv4;
            default: accept;
        }
    }
    state parse_vlan {
        pkt.extract(hdr.vlan.next);
        transition select(hdr.vlan.last.etherType) {
            ETHERTYPE_VLAN: parse_vlan;
            ETHERTYPE_IPV4: parse_ipv4;
            default: accept;
        }
    }
    state parse_ipv4 {
        pkt.extract(hdr.ipv4);
        verify(hdr.ipv4.ihl >= 5, error.ParserInvalidArgument);
        pkt.extract(hdr.ipv4_opts, ((bit<32>) hdr.ipv4.ihl - 5) * 32);
        transition select(hdr.ipv4.protocol, hdr.ipv4.fragOffset) {
            (PROTO_TCP, 0): parse_tcp;
            default: accept;
        }
    }
    state parse_tcp {
        pkt.extract(hdr.tcp);
        verify(hdr.tcp.dataOffset >= 5, error.ParserInvalidArgument);
        pkt.extract(hdr.tcp_opts, ((bit<32>) hdr.tcp.dataOffset - 5) * 32);
        meta.payloadLen = hdr.ipv4.totalLen
                        - ((bit<16>) hdr.ipv4.ihl << 2)
                        - ((bit<16>) hdr.tcp.dataOffset << 2);
        meta.toServer = hdr.tcp.dstPort == MODBUS_PORT;
        transition select(hdr.tcp.dstPort, hdr.tcp.srcPort, meta.payloadLen) {
            (_, _, 0): accept;
            (MODBUS_PORT, _, _): parse_mbap;
            (_, MODBUS_PORT, _): parse_mbap;
            default: accept;
        }
    }
    state parse_mbap {
        verify(meta.payloadLen >= 8, error.ShortMbap);
        pkt.extract(hdr.mbap);
        verify(hdr.mbap.protocolId == 0, error.NotModbus);
        transition select(hdr.mbap.function) {
            0x80 &&& 0x80: parse_exception;
            FC_READ_COILS .. FC_WRITE_REGISTER: parse_span;
            FC_WRITE_COILS: parse_span;
            FC_WRITE_REGISTERS: parse_span;
            default: accept;
        }
    }
    state parse_span      { pkt.extract(hdr.span); transition accept; }
    state parse_exception { pkt.extract(hdr.exc); transition accept; }
}

// Writes of one client must be at least minWriteGap microseconds apart;
// a burst of writes is what a compromised engineering station sends.
control WritePacer(in ClientSlot_t slot, in bit<32> minGap, in bit<32> now,
                   out bool tooSoon) {
    Register<bit<32>, ClientSlot_t>(CLIENT_SLOTS) lastWrite;
    Register<bit<16>, ClientSlot_t>(CLIENT_SLOTS) writeCount;
    apply {
        bit<32> previous = lastWrite.read(slot);
        bit<16> count = writeCount.read(slot);
        tooSoon = count != 0 && now - previous < minGap;
        if (!tooSoon) {
            lastWrite.write(slot, now);
            writeCount.write(slot, count |+| 1);
        }
    }
}

control ModbusControl(inout headers_t hdr, inout metadata_t meta,
                      in pna_main_input_metadata_t istd,
                      inout pna_main_output_metadata_t ostd) {
    DirectCounter<bit<64>>(PNA_CounterType_t.PACKETS_AND_BYTES) per_client;
    DirectCounter<bit<64>>(PNA_CounterType_t.PACKETS) per_exception;
    WritePacer() pacer;
    action deny(bit<8> reason) {
        meta.reason = reason;
        drop_packet();
    }
    action pass_through() {
        send_to_port(SelectByDirection(istd.input_port == OT_SIDE_PORT,
                                       PLC_SIDE_PORT, OT_SIDE_PORT));
    }

    // --- Who is asking -------------------------------------------------
    action set_role(Role role, ClientSlot_t slot, bit<32> minWriteGap) {
        per_client.count();
        meta.role = role;
        meta.slot = slot;
        meta.minWriteGap = minWriteGap;
    }
    action unknown_client() {
        per_client.count();
        meta.role = Role.NONE;
    }
    table clients {
        key = {
            hdr.ipv4.srcAddr : lpm      @name("client");
            hdr.mbap.unitId  : optional @name("unit");
        }
        actions = { set_role; unknown_client; }
        const default_action = unknown_client();
        pna_direct_counter = per_client;
        size = 512;
    }

    // --- What it may do ------------------------------------------------
    action permit()       { pass_through(); }
    action permit_paced() { pass_through(); }
    table functions {
        key = {
            meta.role          : exact @name("role");
            hdr.mbap.function  : range @name("function");
            hdr.span.address   : range @name("first");
            meta.lastAddress   : range @name("last");
        }
        actions = { permit; permit_paced; deny; }
        const default_action = deny(1);      // and unknown functions
        const entries = {
            // Observers read coils, inputs and registers anywhere.
            (Role.OBSERVER, FC_READ_COILS .. 4, 0 .. 0xffff, 0 .. 0xffff) : permit();
            // Operators read, and write single set-points in 4000-4999.
            (Role.OPERATOR, FC_READ_COILS .. 4, 0 .. 0xffff, 0 .. 0xffff) : permit();
            (Role.OPERATOR, 5 .. 6, 4000 .. 4999, 4000 .. 4999) : permit_paced();
            // Engineers write anything below the safety area at 9000.
            (Role.ENGINEER, 1 .. 4, 0 .. 0xffff, 0 .. 0xffff) : permit();
            (Role.ENGINEER, 5 .. 6, 0 .. 8999, 0 .. 8999) : permit_paced();
            (Role.ENGINEER, 15 .. 16, 0 .. 8999, 0 .. 8999) : permit_paced();
            (Role.ENGINEER, 0x2b .. 0x2b, 0 .. 0xffff, 0 .. 0xffff) : permit();
        }
        size = 32;
    }

    // --- Exception responses ---------------------------------------------
    action note_exception() { per_exception.count(); pass_through(); }
    table exceptions {
        key = {
            hdr.exc.code : ternary @name("code");
        }
        actions = { note_exception; }
        const default_action = note_exception();
        const entries = {
            0x01 : note_exception();   // illegal function
            0x02 : note_exception();   // illegal data address
            0x03 : note_exception();   // illegal data value
            0x04 : note_exception();   // server device failure
            0x0a &&& 0xfe : note_exception();   // gateway problems
        }
        pna_direct_counter = per_exception;
        size = 16;
    }

    // --- Everything that is not Modbus ----------------------------------
    table plain_acl {
        key = {
            hdr.ipv4.protocol  : ternary @name("proto");
            hdr.tcp.dstPort    : ternary @name("dport");
            hdr.tcp.flags      : ternary @name("tcp_flags");
        }
        actions = { pass_through; deny; }
        const default_action = deny(9);
        const entries = {
            (1, _, _)                 : pass_through();   // ICMP
            (PROTO_TCP, MODBUS_PORT, _) : pass_through(); // handshakes
            (PROTO_TCP, _, 0x10 &&& 0x10) : pass_through(); // established
        }
        size = 64;
    }

    apply {
        if (istd.parser_error != error.NoError) {
            deny(8);
        } else if (!hdr.ipv4.isValid()) {
            pass_through();      // ARP and LLDP of the cell
        } else if (!hdr.mbap.isValid()) {
            plain_acl.apply();
        }
        if (istd.parser_error != error.NoError || !hdr.mbap.isValid()) {
            return;
        }
        if (!meta.toServer) {
            // A response from a PLC.
            if (hdr.exc.isValid()) {
                exceptions.apply();
            } else {
                pass_through();
            }
            return;
        }

        clients.apply();
        if (hdr.span.isValid()) {
            decode_span(hdr.mbap.function, hdr.span, meta.lastAddress, meta.isWrite);
        } else {
            meta.lastAddress = 0;
            meta.isWrite = false;
        }
        switch (functions.apply().action_run) {
            permit_paced: {
                bool tooSoon;
                pacer.apply(meta.slot, meta.minWriteGap,
                            (bit<32>) (bit<64>) istd.timestamp, tooSoon);
                if (tooSoon) {
                    deny(2);
                }
            }
            deny: {
                // Writes from an unknown client go to the security
                // monitor instead, marked in the source address.
                if (meta.isWrite && meta.role == Role.NONE) {
                    hdr.ethernet.srcAddr[7:0] = 3;
                    send_to_port(MONITOR_PORT);
                }
            }
            default: {}
        }
    }
}

control ModbusDeparser(packet_out pkt, inout headers_t hdr, in metadata_t meta,
                       in pna_main_output_metadata_t ostd) {
    apply {
        pkt.emit(hdr.ethernet);
        pkt.emit(hdr.vlan);
        pkt.emit(hdr.ipv4);
        pkt.emit(hdr.ipv4_opts);
        pkt.emit(hdr.tcp);
        pkt.emit(hdr.tcp_opts);
        pkt.emit(hdr.mbap);
        pkt.emit(hdr.span);
        pkt.emit(hdr.exc);
    }
}

PNA_NIC(ModbusParser(), ModbusControl(), ModbusDeparser()) main;
