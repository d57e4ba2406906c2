#ifndef LIB_DBPRINT_H_
#define LIB_DBPRINT_H_

#include <ostream>

namespace P4 {

/// Anything that can write a debug description of itself; IR nodes and most
/// analysis objects print into log lines this way.
class IHasDbPrint {
 public:
    virtual void dbprint(std::ostream &out) const = 0;
    virtual ~IHasDbPrint() = default;

    /// For use from a debugger: the debug text on standard output, flushed.
    void print() const;
};

/// "<null>" for a null pointer, otherwise the object's debug text.
std::ostream &operator<<(std::ostream &out, const IHasDbPrint *obj);

/// For use from a debugger, like `IHasDbPrint::print`, but null-safe.
void dbprint(const IHasDbPrint *obj);

}  // namespace P4

#endif  // LIB_DBPRINT_H_
