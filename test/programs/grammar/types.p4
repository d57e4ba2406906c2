// Type references and type declarations.
typedef bit<8> Byte;
typedef Byte Bytes4[4];
typedef struct Pair { bit<8> a; bit<8> b; } PairAlias;
typedef header HT { bit<4> x; } HTAlias;
typedef enum E0 { A0 } E0Alias;
typedef header_union HUT { HTAlias a; } HUTAlias;
type bit<32> Addr;
@name("t") type Addr Addr2;

enum Color { Red, Green, Blue, }
enum Shade { Light, Dark }
enum bit<8> Code { OK = 0, BAD = 1, UGLY = Code.BAD }
@foo enum bit<16> Port { P0 = 16w0, P1 = 1, }

header Eth { bit<48> dst; bit<48> src; bit<16> type; }
header Opt<T> { T value; varbit<320> rest; }
@hdr header Empty { }
header_union IPs { Eth e; Opt<bit<8>> o; }
struct Meta<T, U> { T t; U u; @field int<8> signed_; }
struct Everything {
    bool b;
    error e;
    bit one;
    bit<8> eight;
    int<16> sixteen;
    varbit<32> vb;
    bit<(4 + 4)> eightAgain;
    int<(8 * 2)> sixteenAgain;
    varbit<(16)> vb16;
    string s;
    int unbounded;
    match_kind mk;
    Eth[4] stack;
    tuple<bit<8>, bool> tup;
    tuple<> emptyTuple;
    list<bit<8>> l;
    Meta<bit<8>, Color> m;
    .Eth absolute;
    Byte byte;
}

extern E<T> { E(); void f(); }
extern Lst { Lst(list<bit<8>> l); }
control Gen<T>(inout T t);
package Pk<T>(Gen<T> g);
package Pk2(Gen<void> g);
package Pk3(Gen<_> g);
package Pk4(Gen<undeclared_t> g);
control Use(inout bit<8> x) {
    apply {
        x = (bit<8>)x;
    }
}
