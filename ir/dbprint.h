#ifndef IR_DBPRINT_H_
#define IR_DBPRINT_H_

#include <ostream>

/// The debug-print state every output stream carries: one int per stream.
/// Bits 0-3 hold the precedence of the enclosing expression (0: statement
/// level, where a printed expression ends with ";"); bit 0x20 asks types
/// with a long form to print only their name. A stream never given flags
/// reads 0. Printers change the word only while they print and put back what
/// they found.
namespace P4::DBPrint {

/// The stream's flags word.
int dbgetflags(std::ostream& out);

/// Sets the word to `value | (old & ~mask)` and returns the old word, so
/// that `dbsetflags(out, old, -1)` restores it exactly.
int dbsetflags(std::ostream& out, int value, int mask);

}  // namespace P4::DBPrint

#endif  // IR_DBPRINT_H_
