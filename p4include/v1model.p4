/*
 * v1model.p4: the v1model architecture (a software switch with a parser,
 * checksum verification, ingress, egress, checksum update and deparser).
 *
 * Versions: a program picks one by defining V1MODEL_VERSION before it
 * includes this file; undefined means the first version, 20180101. From
 * 20200408 on, counter, meter and register take their index type as a type
 * parameter. The P4_14 converter includes this file at 20200408, and the
 * P4 printer writes the version found in __v1model_version back as a
 * definition before its include line, so the default below never overrides
 * a definition.
 */

#ifndef _V1_MODEL_P4_
#define _V1_MODEL_P4_

#include <core.p4>

#ifndef V1MODEL_VERSION
#define V1MODEL_VERSION 20180101
#endif

/* Must stay a plain literal after preprocessing: the printer reads it. */
const bit<32> __v1model_version = V1MODEL_VERSION;

match_kind {
    /* lo..hi, both included */
    range,
    /* exact, or a wildcard over the whole field */
    optional,
    /* key fields hashed by the table's action_selector; not P4Runtime keys */
    selector
}

/* Kept unchanged across versions: P4_14 programs move their intrinsic and
 * queueing metadata fields here by name. */
struct standard_metadata_t {
    bit<9>  ingress_port;
    bit<32> packet_length;
    /* the output port chosen in ingress; a drop sets the target's drop port */
    bit<9>  egress_spec;
    /* the actual output port, read-only, meaningful in egress */
    bit<9>  egress_port;
    /* normal, resubmitted, recirculated, cloned or replicated */
    bit<32> instance_type;
    error   parser_error;
    /* 1 when verify_checksum found a wrong checksum */
    bit<1>  checksum_error;
    bit<48> ingress_global_timestamp;
    bit<48> egress_global_timestamp;
    /* 0 means no multicast */
    bit<16> mcast_grp;
    /* replica id of a multicast copy */
    bit<16> egress_rid;
    bit<32> enq_timestamp;
    bit<19> enq_qdepth;
    bit<32> deq_timedelta;
    bit<19> deq_qdepth;
    bit<3>  priority;
}

/* The P4Runtime unit of a counter is the member's name: keep the spelling. */
enum CounterType {
    packets,
    bytes,
    packets_and_bytes
}

enum MeterType {
    packets,
    bytes
}

/* The order of the members is the order the back end maps them in. */
enum HashAlgorithm {
    crc32,
    crc32_custom,
    crc16,
    crc16_custom,
    random,
    identity,
    csum16,
    xor16
}

enum CloneType {
    I2E,
    E2E
}

/* Indexed counter of size cells. */
#if V1MODEL_VERSION >= 20200408
extern counter<I> {
    counter(bit<32> size, CounterType type);
    void count(in I index);
}
#else
extern counter {
    counter(bit<32> size, CounterType type);
    void count(in bit<32> index);
}
#endif

/* One cell per entry of the table whose counters property names it. */
extern direct_counter {
    direct_counter(CounterType type);
    void count();
}

/* Indexed meter; execute_meter writes the colour into result. */
#if V1MODEL_VERSION >= 20200408
extern meter<I> {
    meter(bit<32> size, MeterType type);
    void execute_meter<T>(in I index, out T result);
}
#else
extern meter {
    meter(bit<32> size, MeterType type);
    void execute_meter<T>(in bit<32> index, out T result);
}
#endif

/* One cell per entry of the table whose meters property names it; T holds
 * the colour (bit<W>, W at least 2). */
extern direct_meter<T> {
    direct_meter(MeterType type);
    void read(out T result);
}

/* Array of size cells of type T. */
#if V1MODEL_VERSION >= 20200408
extern register<T, I> {
    register(bit<32> size);
    void read(out T result, in I index);
    void write(in I index, in T value);
}
#else
extern register<T> {
    register(bit<32> size);
    void read(out T result, in bit<32> index);
    void write(in bit<32> index, in T value);
}
#endif

extern action_profile {
    action_profile(bit<32> size);
}

extern action_selector {
    action_selector(HashAlgorithm algorithm, bit<32> size, bit<32> outputWidth);
}

/* A uniform value from [lo, hi]; the bounds may be run-time values. */
extern void random<T>(out T result, in T lo, in T hi);

/* Sends data to the control-plane receiver. */
extern void digest<T>(in bit<32> receiver, in T data);

/* Drops the packet at the end of the current pipeline. */
extern void mark_to_drop(inout standard_metadata_t standard_metadata);
/* The older form, kept for programs written before the one above. */
extern void mark_to_drop();

/* result = base + (hash of data) modulo max, or base when max is 0. */
extern void hash<O, T, D, M>(out O result, in HashAlgorithm algo, in T base,
                             in D data, in M max);

/* Sets checksum_error when condition holds and checksum differs from the
 * checksum of data. */
extern void verify_checksum<T, O>(in bool condition, in T data, in O checksum,
                                  HashAlgorithm algo);

/* When condition holds, checksum becomes the checksum of data; otherwise it
 * keeps its value, hence inout. */
extern void update_checksum<T, O>(in bool condition, in T data, inout O checksum,
                                  HashAlgorithm algo);

/* As above, with the packet's payload appended to data. */
extern void verify_checksum_with_payload<T, O>(in bool condition, in T data,
                                               in O checksum, HashAlgorithm algo);
extern void update_checksum_with_payload<T, O>(in bool condition, in T data,
                                               inout O checksum, HashAlgorithm algo);

/* The index selects the user metadata fields marked @field_list(index)
 * that travel with the copy. */
extern void resubmit_preserving_field_list(in bit<8> index);
extern void recirculate_preserving_field_list(in bit<8> index);
extern void clone(in CloneType type, in bit<32> session);
extern void clone_preserving_field_list(in CloneType type, in bit<32> session,
                                        in bit<8> index);

/* Keeps only the first length bytes of the packet on output. */
extern void truncate(in bit<32> length);

/* Writes a message to the target's log; msg may hold {} for each value of
 * data. */
extern void log_msg(string msg);
extern void log_msg<T>(string msg, in T data);

/* H: a struct of headers, header unions and header stacks; M: user
 * metadata. */
parser Parser<H, M>(packet_in packet,
                    out H hdr,
                    inout M meta,
                    inout standard_metadata_t standard_metadata);

control VerifyChecksum<H, M>(inout H hdr,
                             inout M meta);

control Ingress<H, M>(inout H hdr,
                      inout M meta,
                      inout standard_metadata_t standard_metadata);

control Egress<H, M>(inout H hdr,
                     inout M meta,
                     inout standard_metadata_t standard_metadata);

control ComputeChecksum<H, M>(inout H hdr,
                              inout M meta);

control Deparser<H>(packet_out packet, in H hdr);

package V1Switch<H, M>(Parser<H, M> p,
                       VerifyChecksum<H, M> vr,
                       Ingress<H, M> ig,
                       Egress<H, M> eg,
                       ComputeChecksum<H, M> ck,
                       Deparser<H> dep);

#endif  /* _V1_MODEL_P4_ */
