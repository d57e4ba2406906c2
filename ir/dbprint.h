#ifndef IR_DBPRINT_H_
#define IR_DBPRINT_H_

#include <ostream>
#include <set>

#include "ir/ir-classes.h"

/// The debug-print state every output stream carries: one int per stream.
/// Bits 0-3 hold the precedence of the enclosing expression (0: statement
/// level, where a printed expression ends with ";"); bit 0x20 asks types
/// with a long form to print only their name; bit 0x40 asks names to print
/// as the program wrote them (a renamed x_0 as x), and the type int without
/// its variable number. A stream never given flags reads 0. Printers change the word only while they print and put back what
/// they found.
namespace P4::DBPrint {

/// The stream's flags word.
int dbgetflags(std::ostream& out);

/// Sets the word to `value | (old & ~mask)` and returns the old word, so
/// that `dbsetflags(out, old, -1)` restores it exactly.
int dbsetflags(std::ostream& out, int value, int mask);

}  // namespace P4::DBPrint

namespace P4::IR {

/// In an expression a list prints in braces (a single element alone); at
/// statement level each element goes on a line of its own.
std::ostream& operator<<(std::ostream& out, const Vector<Expression>& v);
/// The list form above, or "<null>".
std::ostream& operator<<(std::ostream& out, const Vector<Expression>* v);
/// Each annotation followed by a blank.
std::ostream& operator<<(std::ostream& out, const Vector<Annotation>& v);

}  // namespace P4::IR

namespace P4 {

// For calling from a debugger: the print on standard output, then a newline.
void dbprint(const IR::Node* node);
void dbprint(const IR::Node& node);
void dbprint(std::set<const IR::Expression*> s);

}  // namespace P4

#endif  // IR_DBPRINT_H_
