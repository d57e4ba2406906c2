#ifndef CONTROL_PLANE_P4RUNTIMEANALYZER_H_
#define CONTROL_PLANE_P4RUNTIMEANALYZER_H_

#include <optional>
#include <set>
#include <vector>

#include "control-plane/p4RuntimeArchHandler.h"
#include "control-plane/p4RuntimeSerializer.h"
#include "control-plane/p4RuntimeSymbolTable.h"
#include "frontends/p4/parseAnnotations.h"

namespace P4::ControlPlaneAPI {

/// Gives the annotations the P4Runtime description reads their parsed
/// bodies; all others are left alone, without a word.
class ParseP4RuntimeAnnotations : public ParseAnnotations {
 public:
    ParseP4RuntimeAnnotations();
};

/// One match field of a table before its message is written.
struct MatchField {
    cstring name;
    uint32_t id;
    p4::config::v1::MatchField::MatchType matchType;
    cstring matchTypeName;
    int32_t bitwidth;
    const IR::IAnnotated *annotations;
    cstring typeName;
};

/// One element of a table's action list.
struct ActionRef {
    cstring name;
    const IR::IAnnotated *annotations;
};

/// The match kind's name.
cstring getMatchTypeName(const IR::PathExpression *matchType, const ReferenceMap *refMap);
/// No value for a selector key, which the control plane does not match on.
std::optional<p4::config::v1::MatchField::MatchType> getMatchType(cstring matchTypeName);
/// True when the table's entries are declared `const`.
bool getConstTable(const IR::P4Table *table);
/// For each argument of a call of `action`, the parameter it binds: by name
/// when named, else by position; null when there is none.
std::vector<const IR::Parameter *> boundParameters(const IR::P4Action *action,
                                                   const IR::Vector<IR::Argument> &arguments);
/// The parameters of `action` in declaration order.
std::vector<const IR::Parameter *> parametersOf(const IR::P4Action *action);

/// Fills P4Info from the evaluated program.
class P4RuntimeAnalyzer {
 public:
    static P4RuntimeAPI analyze(const IR::P4Program *program,
                                const IR::ToplevelBlock *evaluatedProgram, ReferenceMap *refMap,
                                TypeMap *typeMap, P4RuntimeArchHandlerIface *archHandler,
                                cstring arch);

    void analyzeControl(const IR::ControlBlock *controlBlock);
    void addTable(const IR::TableBlock *tableBlock);
    void addAction(const IR::P4Action *action);
    void addValueSet(const IR::P4ValueSet *inst);
    void addControllerHeader(const IR::Type_Header *type);
    void addPkgInfo(const IR::ToplevelBlock *evaluatedProgram, cstring arch) const;
    /// The number of objects whose name an earlier one of their kind has.
    size_t checkForDuplicates() const;

 private:
    P4RuntimeAnalyzer(const P4RuntimeSymbolTableIface &symbols, TypeMap *typeMap,
                      ReferenceMap *refMap, P4RuntimeArchHandlerIface *archHandler);

    /// Hands the extern-function calls under `node` (a parser's states when
    /// `inParser`) to the handler.
    void addExternFunctions(const IR::Node *node, bool inParser = false);
    /// The archtecture's filter for the preambles of tables and actions.
    auto archFilter() {
        return [this](cstring name) { return archHandler->filterAnnotations(name); };
    }
    p4::config::v1::P4TypeInfo *typeInfo() { return p4Info->mutable_type_info(); }

    p4::config::v1::P4Info *p4Info;
    const P4RuntimeSymbolTableIface &symbols;
    std::set<uint32_t> actionIds;
    /// The actions that tables the control plane sees list: described even
    /// when hidden, as those tables refer to them.
    std::set<const IR::P4Action *> listedActions;
    /// The annotations that named each controller header, in order.
    std::map<cstring, std::vector<const IR::Annotation *>> controllerHeaderNames;
    /// The header type of each entry of `controller_packet_metadata`.
    std::vector<const IR::Type_Header *> controllerHeaderTypes;
    TypeMap *typeMap;
    ReferenceMap *refMap;
    P4RuntimeArchHandlerIface *archHandler;
};

}  // namespace P4::ControlPlaneAPI

#endif  // CONTROL_PLANE_P4RUNTIMEANALYZER_H_
