// Top-level declarations, externs, functions, instances and the names that
// keywords may stand for.
;;
error { NoError, PacketTooShort }
error { ParserTimeout }
match_kind { exact, ternary, lpm, }
match_kind { range }

const bit<8> C1 = 1;
@hidden const int C2 = 2;

extern Checksum {
    Checksum();
    @noSideEffects void clear();
    abstract bit<16> get<T>(in T data);
    @deprecated("use get") abstract void update(in bit<8> d);
}
extern Forward;
extern T id<T>(in T x);
@pure extern bit<32> hash(in bit<32> seed);
extern void verify(in bool check, in error toSignal);
extern Register<T, I> {
    Register(bit<32> size);
    T read(in I index);
    void write(in I index, in T value);
}

extern void useForward(in Forward f);

bit<8> twice(in bit<8> x) { return x + x; }
@inline void nothing() { }
T pick<T>(in T a, in T b, in bool first) { if (first) { return a; } return b; }

action NoAction() { }
@name("act") action act(inout bit<8> v, bit<8> d) { v = d; }

header H { bit<8> apply; bit<8> key; bit<8> actions; bit<8> state; bit<8> entries;
           bit<8> type; bit<8> priority; bit<8> list; }
struct S { H h; }

parser Prs<T>(in T t, out bit<8> b = 0);
control Ctl(inout S s);
@pkginfo(arch="test") package Top<T>(Prs<T> p, Ctl c = 0);

control Impl(inout S s)(bit<8> init) {
    Checksum() ck;
    Register<bit<8>, bit<32>>(16) r;
    @name("other") Register<bit<8>, bit<32>>(8) r2;
    Checksum() ck2 = {
        bit<16> get<T>(in T data) { return 0; }
        Checksum() inner;
    };
    Checksum() ck3 = { };
    bit<8> arr[4];
    bit<8> grid[2][3];
    @hidden bit<8> w = init;
    apply {
        s.h.apply = s.h.key + s.h.actions + s.h.state + s.h.entries + s.h.type;
        s.h.priority = s.h.list;
        bit<8> apply_ = .C1;
        s.h.key = r.read(0);
        r.write(1, s.h.key);
        ck.update(s.h.key);
    }
}

parser ImplP(in bit<8> t, out bit<8> b) { state start { b = t; transition accept; } }

Top<bit<8>>(ImplP(), Impl(1)) main;
