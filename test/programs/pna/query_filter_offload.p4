// Query offload on the NIC of a database worker, for scans that a storage
// node streams to it in UDP packets of one row each: a query id, a row id
// and four 32-bit column values. For each running query the controller
// installs the query's conditions as ranges per column (a range table per
// column, each in its own instance of one control), and rows that fail
// them are dropped before they cost the host anything. A query may also
// ask for the largest or least value of a column ("SELECT MAX"): a
// register keeps the best value seen so far, and a row that cannot
// better it is dropped too, since the host only needs the rows that did.
// The last row of a scan (a flag) always passes, so that the host knows
// the scan is done. Rows of unknown queries pass untouched.
#include <core.p4>
#include <pna.p4>

const bit<16> ETHERTYPE_IPV4 = 0x0800;
const bit<8>  PROTO_UDP = 17;
const bit<16> SCAN_PORT = 7400;
const PortId_t HOST_VPORT = (PortId_t)32w0x100;

typedef bit<8> QueryId_t;
const bit<32> QUERIES = 256;
#define COLUMNS 4

enum bit<2> Aggregate_t {
    NONE = 0,
    MAX  = 1,
    MIN  = 2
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

header udp_t {
    bit<16> srcPort;
    bit<16> dstPort;
    bit<16> length;
    bit<16> checksum;
}

header row_t {
    QueryId_t query;
    bit<1>    last;
    bit<7>    reserved;
    bit<16>   columnCount;
    bit<32>   rowId;
}

header column_t {
    bit<32> value;
}

struct headers_t {
    ethernet_t         ethernet;
    ipv4_t             ipv4;
    udp_t              udp;
    row_t              row;
    column_t[COLUMNS]  columns;
}

struct metadata_t {
    bool        known;
    Aggregate_t aggregate;
    bit<2>      aggColumn;
    bool        fails;
    bit<32>     aggValue;
}

parser ScanParser(packet_in pkt, out headers_t hdr, inout metadata_t meta,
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
            SCAN_PORT: parse_row;
            default: accept;
        }
    }
    state parse_row {
        pkt.extract(hdr.row);
        transition select(hdr.row.columnCount) {
            COLUMNS: parse_columns;
            default: accept;
        }
    }
    state parse_columns {
        pkt.extract(hdr.columns.next);
        transition select(hdr.columns.lastIndex) {
            COLUMNS - 1: accept;
            default: parse_columns;
        }
    }
}

// One column's condition of the query: the row fails when the column's
// value is outside every range the query gives (a query without a range
// on the column has one entry over all values).
control ColumnFilter(in QueryId_t query, in bit<32> value, inout bool fails) {
    action within() {
    }
    action outside() {
        fails = true;
    }
    table ranges {
        key = {
            query : exact @name("query");
            value : range @name("value");
        }
        actions = { within; outside; }
        const default_action = outside();
        size = 1024;
    }
    apply {
        ranges.apply();
    }
}

control ScanControl(inout headers_t hdr, inout metadata_t meta,
                    in pna_main_input_metadata_t istd,
                    inout pna_main_output_metadata_t ostd) {
    @name("aggregate_value") Register<bit<32>, QueryId_t>(QUERIES) aggregateValue;
    @name("aggregate_started") Register<bit<1>, QueryId_t>(QUERIES) aggregateStarted;
    Counter<bit<32>, QueryId_t>(QUERIES, PNA_CounterType_t.PACKETS) pruned;

    ColumnFilter() column0;
    ColumnFilter() column1;
    ColumnFilter() column2;
    ColumnFilter() column3;

    action query(Aggregate_t aggregate, bit<2> column) {
        meta.known = true;
        meta.aggregate = aggregate;
        meta.aggColumn = column;
    }
    @name("queries") table queries {
        key = { hdr.row.query : exact @name("query"); }
        actions = { query; NoAction; }
        default_action = NoAction;
        size = QUERIES;
    }

    apply {
        send_to_port(HOST_VPORT);
        if (!hdr.columns[COLUMNS - 1].isValid()) {
            exit;
        }
        queries.apply();
        if (!meta.known) {
            exit;
        }
        column0.apply(hdr.row.query, hdr.columns[0].value, meta.fails);
        column1.apply(hdr.row.query, hdr.columns[1].value, meta.fails);
        column2.apply(hdr.row.query, hdr.columns[2].value, meta.fails);
        column3.apply(hdr.row.query, hdr.columns[3].value, meta.fails);
        if (!meta.fails && meta.aggregate != Aggregate_t.NONE) {
            bit<32> v = hdr.columns[0].value;
            if (meta.aggColumn == 1) {
                v = hdr.columns[1].value;
            } else if (meta.aggColumn == 2) {
                v = hdr.columns[2].value;
            } else if (meta.aggColumn == 3) {
                v = hdr.columns[3].value;
            }
            bit<32> best = aggregateValue.read(hdr.row.query);
            bool started = aggregateStarted.read(hdr.row.query) == 1;
            bool better = meta.aggregate == Aggregate_t.MAX ? v > best : v < best;
            if (!started || better) {
                aggregateValue.write(hdr.row.query, v);
                aggregateStarted.write(hdr.row.query, 1);
            } else {
                meta.fails = true;
            }
        }
        if (meta.fails && hdr.row.last == 0) {
            pruned.count(hdr.row.query);
            drop_packet();
        }
    }
}

control ScanDeparser(packet_out pkt, inout headers_t hdr, in metadata_t meta,
                     in pna_main_output_metadata_t ostd) {
    apply {
        pkt.emit(hdr);
    }
}

PNA_NIC(ScanParser(), ScanControl(), ScanDeparser()) main;
