#ifndef FRONTENDS_P4_14_FROMV1_0_FIXMULTIENTRYPOINT_H_
#define FRONTENDS_P4_14_FROMV1_0_FIXMULTIENTRYPOINT_H_

#include "frontends/p4-14/fromv1.0/programStructure.h"
#include "ir/ir.h"
#include "ir/pass_manager.h"
#include "ir/visitor.h"

namespace P4::P4V1 {

/// Finds the parser states annotated `packet_entry`.
class CheckIfMultiEntryPoint final : public Inspector {
    ProgramStructure *structure;

 public:
    explicit CheckIfMultiEntryPoint(ProgramStructure *structure);
    bool preorder(const IR::ParserState *state) override;
};

/// With entry states, a new start state chooses where parsing begins from
/// the instance type; the parser's own start state is renamed.
class InsertCompilerGeneratedStartState final : public Transform {
    ProgramStructure *structure;
    IR::Vector<IR::Node> newTypeDecls;
    IR::IndexedVector<IR::ParserState> newStates;
    IR::Vector<IR::SelectCase> collectedCases;
    cstring renamedStartState;
    cstring instanceTypeName;

    bool hasEntryPoints() const { return !structure->parserEntryPoints.empty(); }

 public:
    explicit InsertCompilerGeneratedStartState(ProgramStructure *structure);
    const IR::Node *preorder(IR::P4Parser *parser) override;
    const IR::Node *postorder(IR::Path *path) override;
    const IR::Node *postorder(IR::ParserState *state) override;
    const IR::Node *postorder(IR::P4Parser *parser) override;
    const IR::Node *postorder(IR::P4Program *program) override;
};

/// Parsers with several entry points, through a compiler-generated start
/// state.
class FixMultiEntryPoint final : public PassManager {
 public:
    explicit FixMultiEntryPoint(ProgramStructure *structure) {
        setName("FixMultiEntryPoint");
        addPasses({new CheckIfMultiEntryPoint(structure),
                   new InsertCompilerGeneratedStartState(structure)});
    }
};

}  // namespace P4::P4V1

#endif  // FRONTENDS_P4_14_FROMV1_0_FIXMULTIENTRYPOINT_H_
