#ifndef BACKENDS_VESKA_COMMON_DEPARSER_H_
#define BACKENDS_VESKA_COMMON_DEPARSER_H_

#include <set>
#include <utility>
#include <vector>

#include "backends/veska/common/helpers.h"
#include "frontends/p4/coreLibrary.h"
#include "ir/ir.h"
#include "ir/visitor.h"
#include "lib/json.h"

namespace P4::VESKA {

/// Writes the deparser control as a "deparsers" entry: the headers it
/// emits, in order, and the primitives of its checksum work.
class DeparserConverter : public Inspector {
    ConversionContext *ctx;
    cstring name;
    P4CoreLibrary &corelib;
    /// The names of the header instances emitted so far.
    std::set<cstring> emitted;
    /// Line and column of the statements refused so far: the copies an
    /// inlined call makes stand at the call, which is reported once.
    std::set<std::pair<unsigned, unsigned>> refusedAt;
    /// What the refusals so far quoted: a statement that the compiler split
    /// (a call into a temporary, then the use of it) is reported once.
    std::vector<Util::SourceInfo> refusedRanges;
    /// The names of the deparser's own variables.
    std::set<cstring> locals;

 public:
    DeparserConverter(ConversionContext *ctx, cstring name);

    bool preorder(const IR::P4Control *control) override;
    Util::JsonObject *convertDeparser(const IR::P4Control *control);
    void convertDeparserBody(const IR::IndexedVector<IR::StatOrDecl> &body,
                             Util::JsonArray *order, Util::JsonArray *primitives);

 private:
    /// Converts one call; false when the call is of no kind a deparser runs.
    bool convertCall(const IR::MethodCallStatement *s, const IR::MethodCallExpression *call,
                     Util::JsonArray *order, Util::JsonArray *primitives);
    /// Reports a write of `target` (by `statement`) into a header emitted
    /// earlier; true when it reported.
    bool writesEmittedHeader(const IR::Expression *target, const IR::StatOrDecl *statement);
    /// Whether `header` (an element picked at run time: any element of its
    /// stack) has been emitted.
    bool emittedAlready(const IR::Expression *header);
    /// Reports `s` when it is the "setValid" that starts an initialiser
    /// written to a header (`h = { ... }`), split into steps: the statement
    /// as written, once, for all its steps. True when `s` is a step of an
    /// initialiser so reported.
    bool refusesSplitInitialiser(const IR::StatOrDecl *s);
};

}  // namespace P4::VESKA

#endif  // BACKENDS_VESKA_COMMON_DEPARSER_H_
