// A small architecture with the PSA extern names, for the P4Runtime tests.
#include <core.p4>
enum PSA_CounterType_t { PACKETS, BYTES, PACKETS_AND_BYTES }
enum PSA_IdleTimeout_t { NO_TIMEOUT, NOTIFY_CONTROL }
extern Counter<W, S> {
    Counter(bit<32> n_counters, PSA_CounterType_t type);
    void count(in S index);
}
extern DirectCounter<W> {
    DirectCounter(PSA_CounterType_t type);
    void count();
}
extern Digest<T> {
    Digest();
    void pack(in T data);
}
control Pipe<H>(inout H hdr);
package Switch<H>(Pipe<H> pipe);
