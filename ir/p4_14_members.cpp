// Hand-written operations of the P4_14 node classes that their definition
// file declares.

#include "ir/ir.h"
#include "lib/error.h"

namespace P4::IR {

void CounterOrMeter::settype(cstring word) {
    std::string lower(word.isNull() ? "" : word.string_view());
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (lower == "packets")
        type = PACKETS;
    else if (lower == "bytes")
        type = BYTES;
    else if (lower == "packets_and_bytes" || lower == "packetandbytes")
        type = BOTH;
    else
        error(ErrorType::ERR_UNKNOWN, "%s: Unknown type %s", srcInfo, word);
}

Attached* Attached::clone_rename(const char* suffix) const {
    auto* copy = static_cast<Attached*>(clone());
    cstring renamed(std::string(name.name.isNull() ? "" : name.name.string_view()) + suffix);
    copy->name = ID(Util::SourceInfo(), renamed, renamed);
    return copy;
}

void V1Table::addProperty(const Property* property) { properties.properties.push_back(property); }

}  // namespace P4::IR
