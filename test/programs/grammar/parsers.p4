// Parser states, select expressions, keysets and value sets.
extern packet_in { void extract<T>(out T hdr); T lookahead<T>(); }
header Eth { bit<48> dst; bit<48> src; bit<16> type; }
struct Hdrs { Eth eth; bit<8> x; }
struct Pair { bit<8> a; bit<8> b; }

parser Sub(packet_in p, out Hdrs h) { state start { transition accept; } }

parser Prs(packet_in p, out Hdrs h) {
    const bit<16> TYPE_IPV4 = 0x0800;
    value_set<bit<16>>(4) vsBase;
    value_set<tuple<bit<8>, bit<8>>>(2) vsTuple;
    value_set<Pair>(8) vsNamed;
    @name("vs") value_set<bit<8>>(1) vsAnnotated;
    Sub() sub;
    bit<8> counter = 0;

    @name("start") state start {
        p.extract(h.eth);
        ;
        bit<8> local;
        const bit<8> K = 3;
        { local = K; }
        @atomic { h.x = local; }
        Sub.apply(p, h);
        sub.apply(p, h);
        if (h.eth.type == TYPE_IPV4) { counter = counter + 1; } else h.x = 0;
        transition select(h.eth.type, h.x) {
            (TYPE_IPV4, 1): next;
            (0x86dd &&& 0xffff, _): next;
            (0 .. 5, default): next;
            (8w1): next;
            (8w1 &&& 8w3): next;
            (1 .. 2): next;
            (default): next;
            (_): next;
            vsBase: next;
            8w1 &&& 8w3: next;
            1 .. 5: next;
            default: accept;
            _: reject;
        }
    }
    state next {
        transition select(h.x) { }
    }
    state noTransition {
    }
    state byName {
        transition next;
    }
}
