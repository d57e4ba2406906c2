#ifndef FRONTENDS_P4_CORELIBRARY_H_
#define FRONTENDS_P4_CORELIBRARY_H_

#include <ostream>

#include "frontends/common/model.h"
#include "lib/cstring.h"

namespace P4 {

/// The members of `error` that the compiler itself raises, with their codes.
enum class StandardExceptions {
    NoError = 0,
    PacketTooShort = 1,
    NoMatch = 2,
    StackOutOfBounds = 3,
    HeaderTooShort = 4,
    ParserTimeout = 5,
};

/// The member's name as core.p4 spells it; any other value is an internal
/// error ("Unhandled case").
std::ostream &operator<<(std::ostream &out, StandardExceptions exc);

/// One standard member of `error`.
class P4Exception_Model : public Model::Elem {
 public:
    StandardExceptions exc;
    explicit P4Exception_Model(StandardExceptions exc);
};

/// The `packet_in` extern of core.p4 and its methods.
class PacketIn : public Model::Extern_Model {
 public:
    PacketIn()
        : Extern_Model("packet_in"),
          extract("extract"),
          lookahead("lookahead"),
          advance("advance"),
          length("length") {}
    Model::Elem extract;
    Model::Elem lookahead;
    Model::Elem advance;
    Model::Elem length;
    /// Width of the size argument of the two-argument `extract`.
    int extractSizeWidth = 32;
};

/// The `packet_out` extern of core.p4.
class PacketOut : public Model::Extern_Model {
 public:
    PacketOut() : Extern_Model("packet_out"), emit("emit") {}
    Model::Elem emit;
};

/// The names core.p4 declares that the compiler must recognise. Passes
/// compare against these members instead of spelling the names.
class P4CoreLibrary {
 public:
    /// The process-wide library, built on first use and never destroyed.
    static P4CoreLibrary &instance();

    P4CoreLibrary()
        : noAction("NoAction"),
          exactMatch("exact"),
          ternaryMatch("ternary"),
          lpmMatch("lpm"),
          noError(StandardExceptions::NoError),
          packetTooShort(StandardExceptions::PacketTooShort),
          noMatch(StandardExceptions::NoMatch),
          stackOutOfBounds(StandardExceptions::StackOutOfBounds),
          headerTooShort(StandardExceptions::HeaderTooShort) {}

    Model::Elem noAction;

    Model::Elem exactMatch;
    Model::Elem ternaryMatch;
    Model::Elem lpmMatch;

    PacketIn packetIn;
    PacketOut packetOut;

    // ParserTimeout has a name but no member: the compiler never raises it.
    P4Exception_Model noError;
    P4Exception_Model packetTooShort;
    P4Exception_Model noMatch;
    P4Exception_Model stackOutOfBounds;
    P4Exception_Model headerTooShort;
};

}  // namespace P4

#endif  // FRONTENDS_P4_CORELIBRARY_H_
