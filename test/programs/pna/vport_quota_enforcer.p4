// Monthly data quotas for the virtual machines behind a NIC. Each VM's
// vport belongs to a billing account (a translated type, so the controller
// names accounts by its own 32-bit ids); the account's remaining quota in
// kilobytes is a register the controller tops up. Packets from the host
// spend the quota of their source vport's account, packets from the
// network that of their destination's; when the quota is spent the VM is
// throttled to a small rate by a per-account meter instead of being cut
// off, and traffic to the provider's own services (a list of prefixes)
// is free. Which account pays is picked with SelectByDirection.
#include <core.p4>
#include <pna.p4>

@p4runtime_translation("example.org/billing/Account_t", 32)
type bit<12> Account_t;

const bit<16> ETHERTYPE_IPV4 = 0x0800;

header ethernet_t { bit<48> dst; bit<48> src; bit<16> etherType; }
header ipv4_t {
    bit<4> version; bit<4> ihl; bit<8> tos; bit<16> totalLen;
    bit<16> id; bit<3> flags; bit<13> fragOffset; bit<8> ttl; bit<8> protocol;
    bit<16> hdrChecksum; bit<32> src; bit<32> dst;
}
struct headers_t { ethernet_t ethernet; ipv4_t ipv4; }
struct metadata_t {
    bool      fromNet;
    Account_t srcAccount;
    Account_t dstAccount;
    PortId_t  outPort;
    bool      free;
}

parser QuotaParser(packet_in pkt, out headers_t hdr, inout metadata_t meta,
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
        transition accept;
    }
}

control QuotaControl(inout headers_t hdr, inout metadata_t meta,
                     in pna_main_input_metadata_t istd,
                     inout pna_main_output_metadata_t ostd) {
    Register<bit<32>, Account_t>(4096) quota_kb;
    Register<bit<16>, Account_t>(4096) byte_carry;
    Meter<Account_t>(4096, PNA_MeterType_t.BYTES) throttle;

    action uplink_port() { meta.fromNet = true; }
    action vm_port(Account_t account) { meta.srcAccount = account; }
    table in_ports {
        key = { istd.input_port : exact @name("port"); }
        actions = { uplink_port; vm_port; }
        const default_action = uplink_port();
        size = 1024;
    }

    action to_vm(PortId_t vport, Account_t account) {
        meta.outPort = vport;
        meta.dstAccount = account;
    }
    action to_uplink() { meta.outPort = (PortId_t)0; }
    table destinations {
        key = { hdr.ethernet.dst : exact @name("dst_mac"); }
        actions = { to_vm; to_uplink; }
        const default_action = to_uplink();
        size = 1024;
    }

    action free_service() { meta.free = true; }
    table free_prefixes {
        key = {
            hdr.ipv4.src : ternary @name("src");
            hdr.ipv4.dst : ternary @name("dst");
        }
        actions = { free_service; NoAction; }
        const default_action = NoAction();
        size = 64;
    }

    apply {
        in_ports.apply();
        destinations.apply();
        send_to_port(meta.outPort);
        if (!hdr.ipv4.isValid()) {
            return;
        }
        free_prefixes.apply();
        if (meta.free) {
            return;
        }
        Account_t payer = SelectByDirection(meta.fromNet, meta.dstAccount, meta.srcAccount);
        // Bytes are carried over until a whole kilobyte is spent.
        bit<16> carry = byte_carry.read(payer) + hdr.ipv4.totalLen;
        bit<32> left = quota_kb.read(payer);
        if (carry >= 1024) {
            left = left |-| (bit<32>)(carry >> 10);
            carry = carry & 1023;
            quota_kb.write(payer, left);
        }
        byte_carry.write(payer, carry);
        if (left == 0 && throttle.execute(payer) == PNA_MeterColor_t.RED) {
            drop_packet();
        }
    }
}

control QuotaDeparser(packet_out pkt, inout headers_t hdr, in metadata_t meta,
                      in pna_main_output_metadata_t ostd) {
    apply { pkt.emit(hdr); }
}

PNA_NIC(QuotaParser(), QuotaControl(), QuotaDeparser()) main;
