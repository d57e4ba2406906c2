#include <core.p4>
parser P(packet_in pkt) {
    state start { transition accept; }
    state accept { transition reject; }
}
