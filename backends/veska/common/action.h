#ifndef BACKENDS_VESKA_COMMON_ACTION_H_
#define BACKENDS_VESKA_COMMON_ACTION_H_

#include <set>

#include <vector>

#include "backends/veska/common/helpers.h"
#include "frontends/p4/methodInstance.h"
#include "ir/ir.h"
#include "ir/visitor.h"
#include "lib/json.h"
#include "lib/ordered_map.h"

namespace P4::VESKA {

/// The jumps of one action body: labels are placed and jumps patched once
/// the whole body is converted. Label 0 is the end of the action.
struct JumpLabelInfo {
    unsigned nextLabel = 1;
    unsigned endOfActionLabel = 0;
    ordered_map<unsigned, unsigned> jumpTargets;
    ordered_map<unsigned, Util::JsonArray *> jumpParameters;
    ordered_map<unsigned, unsigned> labelPositions;
};

/// Writes each action of the lowered program as an "actions" entry: its
/// runtime data and its straight-line list of primitives, with conditionals
/// turned into jumps.
class ActionConverter : public Inspector {
    ConversionContext *ctx;
    const bool emitExterns;
    /// Where the parameters that some copy of their action uses are declared.
    std::set<Util::SourcePosition> usedParameters;
    /// Where the body being converted takes a direct meter's colour, outside
    /// any conditional; -1 when it does not.
    int colourTakenAt = -1;

 public:
    ActionConverter(ConversionContext *ctx, bool emitExterns);

    void postorder(const IR::P4Action *action) override;
    /// Records which parameters `action` uses, before any action is
    /// converted: a copy of an action (in a control specialised for each
    /// constructor argument) may have lost the use that another copy keeps,
    /// and the source's parameter is not unused then.
    void noteParameterUses(const IR::P4Action *action);
    void convertActionParams(const IR::P4Action *action, Util::JsonArray *params);
    void convertActionBodyTop(const std::vector<const IR::StatOrDecl *> &body,
                              Util::JsonArray *result);
    /// True when a return or exit outside any conditional ended the body.
    bool convertActionBody(const std::vector<const IR::StatOrDecl *> &body,
                           Util::JsonArray *result, bool inConditional, JumpLabelInfo *labels);
    static cstring jsonAssignment(const IR::Type *type);
    /// Whether the target takes an action parameter of `type`: others are
    /// refused at the parameter.
    static bool takesParameterOf(const IR::Type *type);

 private:
    void emitJump(const IR::Statement *s, Util::JsonArray *result, JumpLabelInfo *labels,
                  unsigned label);
    void convertIf(const IR::IfStatement *s, Util::JsonArray *result, JumpLabelInfo *labels);
    /// `alongside`: of a `setInvalid()` of a union member, the members the
    /// calls next to it make invalid too (`invalidatedAlongside`).
    void convertCall(const IR::MethodCallStatement *s, const IR::MethodCallExpression *call,
                     Util::JsonArray *result, const std::set<cstring> &alongside = {});
    /// Appends, for `s` writing `header` whole, the removal of the other
    /// members when `header` is a member of a union.
    void removeOtherMembers(const IR::Expression *header, const IR::Statement *s,
                            Util::JsonArray *result, const std::set<cstring> *skip = nullptr);
    /// The members of the union whose member `body[at]` makes invalid that
    /// the calls next to it make invalid too (all of them, often): their
    /// own removals stand for the union's. Empty for any other statement.
    std::set<cstring> invalidatedAlongside(const std::vector<const IR::StatOrDecl *> &body,
                                           size_t at) const;
    /// Before a counter's count at an index its type lets reach past the
    /// last cell: the jump over the count for such an index.
    void guardCounterIndex(const P4::ExternMethod *em, const IR::MethodCallExpression *call,
                           const IR::Statement *s, Util::JsonArray *result);
    /// The call an assignment of an extern method's result is converted as,
    /// or null when it stays an assignment.
    const IR::MethodCallExpression *rewriteExternResult(const IR::AssignmentStatement *s);
    /// Whether `call` executes a direct meter.
    bool takesDirectMeterColour(const IR::MethodCallExpression *call) const;
};

}  // namespace P4::VESKA

#endif  // BACKENDS_VESKA_COMMON_ACTION_H_
