#include "ir/dbprint.h"

#include <ios>

namespace P4::DBPrint {

namespace {

// The stream slot, allocated on first use so that a program that never
// prints nodes takes none.
int dbprint_index = -1;

long& flagsWord(std::ostream& out) {
    if (dbprint_index < 0) dbprint_index = std::ios_base::xalloc();
    return out.iword(dbprint_index);
}

}  // namespace

int dbgetflags(std::ostream& out) { return static_cast<int>(flagsWord(out)); }

int dbsetflags(std::ostream& out, int value, int mask) {
    long& word = flagsWord(out);
    int old = static_cast<int>(word);
    word = value | (old & ~mask);
    return old;
}

}  // namespace P4::DBPrint
