/*
 * Turns the standard error codes into their core.p4 spelling and builds the one shared set of
 * names; the exception model takes its name from the stream operator, so a spelling lives in one
 * switch.
 */
#include "frontends/p4/coreLibrary.h"

#include <sstream>

#include "lib/exceptions.h"

namespace P4 {

std::ostream &operator<<(std::ostream &out, StandardExceptions exc) {
    switch (exc) {
        case StandardExceptions::NoError:
            return out << "NoError";
        case StandardExceptions::PacketTooShort:
            return out << "PacketTooShort";
        case StandardExceptions::NoMatch:
            return out << "NoMatch";
        case StandardExceptions::StackOutOfBounds:
            return out << "StackOutOfBounds";
        case StandardExceptions::HeaderTooShort:
            return out << "HeaderTooShort";
        case StandardExceptions::ParserTimeout:
            return out << "ParserTimeout";
    }
    // Each case returns, so only a value outside those listed gets here.
    INTERNAL_BUG("Unhandled case");
}

P4Exception_Model::P4Exception_Model(StandardExceptions exc) : Model::Elem(cstring::empty), exc(exc) {
    // The name comes from streaming the code, so NoMatch ends up named "NoMatch".
    std::stringstream text;
    text << exc;
    name = cstring(text.str());
}

P4CoreLibrary &P4CoreLibrary::instance() {
    // Leaked on purpose: passes may still read it from static destructors.
    static P4CoreLibrary *library = new P4CoreLibrary();
    return *library;
}

}  // namespace P4
