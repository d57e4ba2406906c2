#ifndef LIB_INDENT_H_
#define LIB_INDENT_H_

#include <ostream>

namespace P4 {

/// An indentation level. Each output stream carries its own (getindent),
/// so nested printers indent without passing a level around.
class indent_t {
    int indent = 0;

 public:
    /// Columns per level.
    static int tabsz;

    indent_t() = default;
    explicit indent_t(int level) : indent(level) {}

    int level() const { return indent; }
    indent_t &operator++() {
        ++indent;
        return *this;
    }
    indent_t &operator--() {
        --indent;
        return *this;
    }
    indent_t operator++(int) {
        indent_t old = *this;
        ++indent;
        return old;
    }
    indent_t operator--(int) {
        indent_t old = *this;
        --indent;
        return old;
    }
    indent_t &operator+=(int n) {
        indent += n;
        return *this;
    }
    indent_t &operator-=(int n) {
        indent -= n;
        return *this;
    }
    indent_t operator+(int n) const { return indent_t(indent + n); }
    indent_t operator-(int n) const { return indent_t(indent - n); }

    /// The level of `out`, 0 on first use.
    static indent_t &getindent(std::ostream &out);

    /// Writes level × tabsz fill characters (nothing for a level below 1),
    /// at most 256.
    friend std::ostream &operator<<(std::ostream &out, const indent_t &i);
};

namespace IndentCtl {
/// Starts a new line: line feed, flush, then the stream's indentation.
std::ostream &endl(std::ostream &out);
/// Raises / lowers the stream's level by one.
std::ostream &indent(std::ostream &out);
std::ostream &unindent(std::ostream &out);
}  // namespace IndentCtl

}  // namespace P4

#endif  // LIB_INDENT_H_
