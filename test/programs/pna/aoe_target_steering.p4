// Steers ATA over Ethernet (EtherType 0x88a2) on the NIC of a storage host
// whose exported disks each live in their own VM. An AoE frame names its
// target by shelf (major) and slot (minor); requests from the storage
// network go to the vport of the VM that exports that shelf and slot, and
// broadcast discovery (shelf 0xffff or slot 0xff) goes to the discovery
// agent. Answers (the response flag set) from the VMs go back to the
// network, on the storage VLAN of the target.
//
// Each exported target may be read-only: an ATA write to such a target is
// not passed on, the NIC answers it itself with the ATA "aborted command"
// status, sending the frame back to the initiator. The sectors each target
// is asked to read and to write are tallied in registers the control
// plane reads; the commands are classified by a table of constant entries.
// Initiators may be restricted by a MAC mask list kept in a table.
#include <core.p4>
#include <pna.p4>

const bit<16> ETHERTYPE_VLAN = 0x8100;
const bit<16> ETHERTYPE_AOE = 0x88a2;

const bit<8> AOE_CMD_ATA = 0;
const bit<8> AOE_CMD_CONFIG = 1;

// ATA status and error bits the NIC's own answer uses.
const bit<8> ATA_STATUS_DRDY = 0x40;
const bit<8> ATA_STATUS_ERR = 0x01;
const bit<8> ATA_ERROR_ABRT = 0x04;

const bit<16> BROADCAST_SHELF = 0xffff;
const bit<8>  BROADCAST_SLOT = 0xff;

typedef bit<6> TargetIdx_t;

const PortId_t STORAGE_UPLINK = (PortId_t) 32w0;
const PortId_t DISCOVERY_VPORT = (PortId_t) 32w0x1f0;

error { UnsupportedAoeVersion }

enum bit<2> AtaClass_t {
    OTHER = 0,
    READ  = 1,
    WRITE = 2,
    FLUSH = 3
}

header ethernet_t {
    bit<48> dstAddr;
    bit<48> srcAddr;
    bit<16> etherType;
}

header vlan_t {
    bit<3>  pcp;
    bit<1>  dei;
    bit<12> vid;
    bit<16> etherType;
}

header aoe_t {
    bit<4>  version;
    bit<1>  response;
    bit<1>  errFlag;
    bit<2>  reservedFlags;
    bit<8>  errorCode;
    bit<16> major;
    bit<8>  minor;
    bit<8>  command;
    bit<32> tag;
}

header aoe_ata_t {
    bit<1>  reserved0;
    bit<1>  extended;      // 48-bit LBA
    bit<1>  reserved1;
    bit<1>  device;
    bit<2>  reserved2;
    bit<1>  async;
    bit<1>  write;
    bit<8>  errFeature;
    bit<8>  sectorCount;
    bit<8>  cmdStatus;
    bit<48> lba;           // lba0 first on the wire
    bit<16> reserved;
}

header aoe_config_t {
    bit<16> bufferCount;
    bit<16> firmwareVersion;
    bit<8>  sectorCount;
    bit<4>  aoeVersion;
    bit<4>  ccmd;
    bit<16> configLength;
}

struct headers_t {
    ethernet_t   ethernet;
    vlan_t       vlan;
    aoe_t        aoe;
    aoe_ata_t    ata;
    aoe_config_t config;
}

struct metadata_t {
    TargetIdx_t target;
    bool        exported;
    bool        readOnly;
    bool        initiatorAllowed;
    PortId_t    vmPort;
    bit<12>     storageVid;
    AtaClass_t  ataClass;
}

void swap_macs(inout ethernet_t eth) {
    bit<48> t = eth.dstAddr;
    eth.dstAddr = eth.srcAddr;
    eth.srcAddr = t;
}

parser AoeParser(packet_in pkt, out headers_t hdr, inout metadata_t meta,
                 in pna_main_parser_input_metadata_t istd) {
    state start {
        pkt.extract(hdr.ethernet);
        transition select(hdr.ethernet.etherType) {
            ETHERTYPE_VLAN: parse_vlan;
            ETHERTYPE_AOE: parse_aoe;
            default: accept;
        }
    }
    state parse_vlan {
        pkt.extract(hdr.vlan);
        transition select(hdr.vlan.etherType) {
            ETHERTYPE_AOE: parse_aoe;
            default: accept;
        }
    }
    state parse_aoe {
        pkt.extract(hdr.aoe);
        verify(hdr.aoe.version == 1, error.UnsupportedAoeVersion);
        transition select(hdr.aoe.errFlag, hdr.aoe.command) {
            (1, _): accept;
            (0, AOE_CMD_ATA): parse_ata;
            (0, AOE_CMD_CONFIG): parse_config;
            default: accept;
        }
    }
    state parse_ata {
        pkt.extract(hdr.ata);
        transition accept;
    }
    state parse_config {
        pkt.extract(hdr.config);
        transition accept;
    }
}

control AoeControl(inout headers_t hdr, inout metadata_t meta,
                   in pna_main_input_metadata_t istd,
                   inout pna_main_output_metadata_t ostd) {
    DirectCounter<bit<64>>(PNA_CounterType_t.PACKETS_AND_BYTES) target_traffic;
    DirectCounter<bit<32>>(PNA_CounterType_t.PACKETS) command_hits;
    Register<bit<32>, TargetIdx_t>(64) sectors_read;
    Register<bit<32>, TargetIdx_t>(64) sectors_written;
    Register<bit<32>, TargetIdx_t>(64) refused_writes;

    // --- Exported targets --------------------------------------------------
    action export_target(TargetIdx_t index, PortId_t vm, bit<12> vid, bit<1> read_only) {
        target_traffic.count();
        meta.exported = true;
        meta.target = index;
        meta.vmPort = vm;
        meta.storageVid = vid;
        meta.readOnly = read_only == 1;
    }
    action not_exported() {
        target_traffic.count();
        meta.exported = false;
    }
    table targets {
        key = {
            hdr.aoe.major : exact @name("shelf");
            hdr.aoe.minor : exact @name("slot");
        }
        actions = { export_target; not_exported; }
        const default_action = not_exported();
        pna_direct_counter = target_traffic;
        size = 256;
    }

    // --- Who may use them --------------------------------------------------
    action allow_initiator() {
        meta.initiatorAllowed = true;
    }
    action deny_initiator() {
        meta.initiatorAllowed = false;
    }
    table initiators {
        key = {
            meta.target            : exact @name("target");
            hdr.ethernet.srcAddr   : ternary @name("initiator_mac");
        }
        actions = { allow_initiator; deny_initiator; }
        // A target without a mask list is open to all.
        default_action = allow_initiator();
        size = 512;
    }

    // --- What the command does ----------------------------------------------
    action classify(AtaClass_t cls) {
        command_hits.count();
        meta.ataClass = cls;
    }
    table ata_commands {
        key = { hdr.ata.cmdStatus : exact @name("ata_command"); }
        actions = { classify; }
        default_action = classify(AtaClass_t.OTHER);
        pna_direct_counter = command_hits;
        const entries = {
            0x20 : classify(AtaClass_t.READ);    // READ SECTORS
            0x24 : classify(AtaClass_t.READ);    // READ SECTORS EXT
            0x25 : classify(AtaClass_t.READ);    // READ DMA EXT
            0xc8 : classify(AtaClass_t.READ);    // READ DMA
            0x30 : classify(AtaClass_t.WRITE);   // WRITE SECTORS
            0x34 : classify(AtaClass_t.WRITE);   // WRITE SECTORS EXT
            0x35 : classify(AtaClass_t.WRITE);   // WRITE DMA EXT
            0xca : classify(AtaClass_t.WRITE);   // WRITE DMA
            0xe7 : classify(AtaClass_t.FLUSH);   // FLUSH CACHE
            0xea : classify(AtaClass_t.FLUSH);   // FLUSH CACHE EXT
        }
        size = 16;
    }

    // The NIC's own answer to a write on a read-only target.
    action abort_command() {
        swap_macs(hdr.ethernet);
        hdr.aoe.response = 1;
        hdr.ata.cmdStatus = ATA_STATUS_DRDY | ATA_STATUS_ERR;
        hdr.ata.errFeature = ATA_ERROR_ABRT;
        send_to_port(istd.input_port);
    }

    // A sector count of 0 asks for 256 sectors (in the 28-bit form).
    action tally_read(in bit<32> n) {
        sectors_read.write(meta.target, sectors_read.read(meta.target) + n);
    }
    action tally_write(in bit<32> n) {
        sectors_written.write(meta.target, sectors_written.read(meta.target) + n);
    }

    apply {
        if (!hdr.aoe.isValid()) {
            send_to_port(istd.input_port == STORAGE_UPLINK ? DISCOVERY_VPORT : STORAGE_UPLINK);
            return;
        }
        bool known = targets.apply().hit;
        if (hdr.aoe.response == 1) {
            // Answers of the VMs: put back on the storage VLAN if the VM
            // sent them untagged.
            if (meta.exported && !hdr.vlan.isValid()) {
                hdr.vlan.setValid();
                hdr.vlan.pcp = 4;
                hdr.vlan.dei = 0;
                hdr.vlan.vid = meta.storageVid;
                hdr.vlan.etherType = ETHERTYPE_AOE;
                hdr.ethernet.etherType = ETHERTYPE_VLAN;
            }
            send_to_port(STORAGE_UPLINK);
            return;
        }
        if (hdr.aoe.major == BROADCAST_SHELF || hdr.aoe.minor == BROADCAST_SLOT) {
            send_to_port(DISCOVERY_VPORT);
            return;
        }
        if (!known) {
            // Not ours: targets that do not exist stay silent.
            send_to_port(DISCOVERY_VPORT);
            return;
        }
        initiators.apply();
        if (!meta.initiatorAllowed) {
            send_to_port(DISCOVERY_VPORT);
            return;
        }
        if (hdr.ata.isValid()) {
            ata_commands.apply();
            if (meta.ataClass == AtaClass_t.WRITE && meta.readOnly) {
                refused_writes.write(meta.target, refused_writes.read(meta.target) + 1);
                abort_command();
                return;
            }
            bit<32> n = hdr.ata.sectorCount == 0 ? 32w256 : (bit<32>) hdr.ata.sectorCount;
            if (meta.ataClass == AtaClass_t.READ) {
                tally_read(n);
            } else if (meta.ataClass == AtaClass_t.WRITE) {
                tally_write(n);
            }
        }
        // The VMs see their storage untagged.
        if (hdr.vlan.isValid()) {
            hdr.ethernet.etherType = hdr.vlan.etherType;
            hdr.vlan.setInvalid();
        }
        send_to_port(meta.vmPort);
    }
}

control AoeDeparser(packet_out pkt, inout headers_t hdr, in metadata_t meta,
                    in pna_main_output_metadata_t ostd) {
    apply {
        pkt.emit(hdr.ethernet);
        pkt.emit(hdr.vlan);
        pkt.emit(hdr.aoe);
        pkt.emit(hdr.ata);
        pkt.emit(hdr.config);
    }
}

PNA_NIC(AoeParser(), AoeControl(), AoeDeparser()) main;
