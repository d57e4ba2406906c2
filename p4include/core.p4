/*
 * core.p4: the P4_16 core library shipped with qzm-pna.
 *
 * Every P4_16 program includes this file, often twice (directly and through
 * an architecture file), hence the guard. The compiler knows the names
 * declared here; keep them, their order and their parameters unchanged.
 */

#ifndef _CORE_P4_
#define _CORE_P4_

/* The standard errors. Their codes follow declaration order from 0, and
 * errors that a program declares are numbered after these. */
error {
    NoError,
    PacketTooShort,
    NoMatch,
    StackOutOfBounds,
    HeaderTooShort,
    ParserTimeout,
    ParserInvalidArgument
}

/* The packet being parsed. Only the architecture creates instances: one for
 * each packet_in parameter of a parser. */
extern packet_in {
    /* Reads a fixed-size header and makes it valid. */
    void extract<T>(out T hdr);
    /* Reads a header whose one varbit field takes the given number of bits. */
    void extract<T>(out T variableSizeHeader,
                    in bit<32> variableFieldSizeInBits);
    /* Reads the next bits without consuming them. */
    T lookahead<T>();
    /* Skips the given number of bits. */
    void advance(in bit<32> sizeInBits);
    /* The packet's length in bytes; not every target knows it. */
    bit<32> length();
}

/* The packet being assembled by a deparser. */
extern packet_out {
    /* Appends a header (when valid) or a struct of headers, in field order. */
    void emit<T>(in T data);
}

/* The action that does nothing; the default of every table that names none. */
action NoAction() {}

/* Match kinds every target supports; architectures add their own. */
match_kind {
    exact,
    ternary,
    lpm
}

/* Compile-time checks: a false check stops compilation with the message. */
extern bool static_assert(bool check, string message);
extern bool static_assert(bool check);

/* Parser check: when the condition is false, parsing goes to reject with
 * the given error. "verify" is no keyword, so it is declared as a function. */
extern void verify(in bool condition, in error err);

/* Run-time checks. Kept in the program unless compiling without debugging;
 * declared here only, so that no architecture file repeats them. */
extern void assert(in bool check);
extern void assume(in bool check);

#endif  /* _CORE_P4_ */
