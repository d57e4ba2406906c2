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

// The printers that need the node classes.

#include <iostream>

#include "ir/ir.h"
#include "lib/indent.h"
#include "lib/log.h"

namespace P4 {
namespace {

/// A line break inside a debug print: the newline, then the continuation
/// prefix of a log line and the indentation.
void newline(std::ostream& out) {
    out << '\n' << std::flush;
    Log::Detail::OutputLogPrefix::indent(out);
}

}  // namespace
}  // namespace P4

namespace P4::IR {

std::ostream& operator<<(std::ostream& out, const Vector<Expression>& v) {
    int prec = DBPrint::dbgetflags(out) & 0xf;
    if (prec != 0 && v.size() == 1) return out << v.at(0);
    if (prec != 0) {
        out << "{";
        if (v.empty()) return out << " }";
    }
    for (const Expression* e : v) {
        newline(out);
        DBPrint::dbsetflags(out, 0, 0xf);
        out << e;
        DBPrint::dbsetflags(out, prec, 0xf);
    }
    if (prec != 0) out << " }";
    return out;
}

std::ostream& operator<<(std::ostream& out, const Vector<Expression>* v) {
    if (v == nullptr) return out << "<null>";
    return out << *v;
}

std::ostream& operator<<(std::ostream& out, const Vector<Annotation>& v) {
    for (const Annotation* a : v) out << a << " ";
    return out;
}

}  // namespace P4::IR

namespace P4 {

void dbprint(const IR::Node* node) { std::cout << node << std::endl; }
void dbprint(const IR::Node& node) { dbprint(&node); }

void dbprint(std::set<const IR::Expression*> s) {
    ++indent_t::getindent(std::cout);
    std::cout << " {";
    int i = 0;
    for (const IR::Expression* e : s) {
        newline(std::cout);
        std::cout << "[" << i++ << "] " << e;
    }
    std::cout << " }";
    --indent_t::getindent(std::cout);
    newline(std::cout);
}

}  // namespace P4
