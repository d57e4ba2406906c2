#ifndef FRONTENDS_P4_14_FROMV1_0_PROGRAMSTRUCTURE_H_
#define FRONTENDS_P4_14_FROMV1_0_PROGRAMSTRUCTURE_H_

#include <functional>
#include <map>
#include <set>
#include <unordered_set>
#include <vector>

#include "frontends/p4-14/fromv1.0/v1model.h"
#include "frontends/p4/callGraph.h"
#include "frontends/p4/coreLibrary.h"
#include "ir/ir.h"
#include "lib/cstring.h"
#include "lib/error.h"
#include "lib/log.h"
#include "lib/ordered_map.h"
#include "lib/ordered_set.h"

namespace P4::P4V1 {

class ConversionContext;

/// A call graph over P4_14 names whose callers can be asked for.
class NameCallGraph : public CallGraph<cstring> {
 public:
    explicit NameCallGraph(cstring name) : CallGraph<cstring>(name) {}
    /// The callers recorded for `node`, in call order; null when it is no node.
    const std::vector<cstring> *getCallers(cstring node) const {
        auto it = callerLists.find(node);
        return it == callerLists.end() ? nullptr : it->second;
    }
    /// The callees recorded for `node`, in call order; null when it is no node.
    const std::vector<cstring> *getCallees(cstring node) const {
        auto it = calleeLists.find(node);
        return it == calleeLists.end() ? nullptr : it->second;
    }
};

/// What a message names for `expression`: a reference to a table or an
/// attached object is named by the object's name, where it prints its class.
inline const IR::Node *namedInMessage(const IR::Expression *expression) {
    if (const auto *ref = expression->to<IR::GlobalRef>())
        return new IR::PathExpression(
            expression->srcInfo, new IR::Path(IR::ID(expression->srcInfo, ref->Name().name)));
    return expression;
}

/// Whether `operand`, where a header stack is expected, names a header or
/// metadata instance instead; then said at it, in the program's words (the
/// P4_16 check would report it at the header's type).
inline bool notAStack(const IR::Expression *operand) {
    const auto *ref = operand->to<IR::ConcreteHeaderRef>();
    if (ref == nullptr || ref->ref->is<IR::HeaderStack>()) return false;
    error(ErrorType::ERR_TYPE_ERROR, "%1%: not a header stack", operand);
    return true;
}

/// The objects of one kind by P4_14 name, each with the name it takes in the
/// output program. With `allNames` set, output names are kept unique there.
template <typename T>
class NamedObjectTable {
 public:
    std::map<cstring, int> *allNames = nullptr;
    std::map<cstring, const T *> byName;
    /// Insertion-ordered, so that nothing depends on node addresses.
    ordered_map<const T *, cstring> newNames;

    explicit NamedObjectTable(std::map<cstring, int> *allNames = nullptr) : allNames(allNames) {}

    void emplace(const T *obj) {
        if (newNames.count(obj) != 0) {
            LOG3(" already emplaced obj " << obj);
            return;
        }
        cstring name = obj->name.name;
        byName.emplace(name, obj);
        cstring newName = name;
        if (allNames != nullptr) {
            auto it = allNames->find(name);
            if (it != allNames->end()) {
                // Later clashes with this name go on where this one stopped.
                int &counter = it->second;
                do {
                    newName = cstring(name.string() + "_" + std::to_string(counter++));
                } while (allNames->count(newName) != 0);
            }
            allNames->emplace(newName, 0);
        }
        LOG3("Discovered " << obj << " named " << newName);
        newNames.emplace(obj, newName);
    }

    /// Gives `obj` another output name, taken from `allNames` by the caller.
    void rename(const T *obj, cstring newName) { newNames[obj] = newName; }

    const T *get(cstring name) const {
        auto it = byName.find(name);
        return it == byName.end() ? nullptr : it->second;
    }

    /// The object of this table that a reference or a name operand names;
    /// null when it names none of this kind.
    const T *named(const IR::Expression *operand) const {
        if (const auto *ref = operand->to<IR::GlobalRef>()) {
            if (const auto *object = ref->obj->to<T>()) return object;
            // Objects of different kinds may share a name: the reference
            // found one of another kind, the caller wants the one of its own.
            if (const auto *other = ref->obj->to<IR::Attached>()) return get(other->name.name);
            return nullptr;
        }
        if (const auto *path = operand->to<IR::PathExpression>()) return get(path->path->name.name);
        return nullptr;
    }
    cstring get(const T *obj) const {
        auto it = newNames.find(obj);
        return it == newNames.end() ? obj->name.name : it->second;
    }
    bool contains(cstring name) const { return get(name) != nullptr; }

    /// Walks the objects in the order of their P4_14 names, with output names.
    template <typename F>
    void forEach(F fn) const {
        for (const auto &[name, obj] : byName) fn(obj, get(obj));
    }
    bool empty() const { return byName.empty(); }
};

/// The workbench of one P4_14 conversion: the P4_14 objects by kind, who
/// calls what, and the declarations of the output program as they are made.
/// Derived structures may replace any virtual conversion step.
class ProgramStructure {
 public:
    std::set<cstring> includedFiles;
    const V1Model &v1model;
    const P4CoreLibrary &p4lib;
    std::map<cstring, int> allNames;
    /// The names `populateOutputNames` reserves: declarations of the
    /// generated program and its parser's parameters.
    std::set<cstring> generatedNames;

    NamedObjectTable<IR::Type_StructLike> types;
    NamedObjectTable<IR::HeaderOrMetadata> metadata;
    NamedObjectTable<IR::Header> headers;
    NamedObjectTable<IR::HeaderStack> stacks;
    NamedObjectTable<IR::V1Control> controls;
    NamedObjectTable<IR::V1Parser> parserStates;
    NamedObjectTable<IR::V1Table> tables;
    NamedObjectTable<IR::ActionFunction> actions;
    NamedObjectTable<IR::Counter> counters;
    NamedObjectTable<IR::Register> registers;
    NamedObjectTable<IR::Meter> meters;
    NamedObjectTable<IR::ActionProfile> actionProfiles;
    NamedObjectTable<IR::FieldList> fieldLists;
    NamedObjectTable<IR::FieldListCalculation> fieldListCalculations;
    NamedObjectTable<IR::ActionSelector> actionSelectors;
    NamedObjectTable<IR::Type_Extern> externTypes;
    ordered_map<const IR::Type_Extern *, const IR::Type_Extern *> externRemap;
    NamedObjectTable<IR::Declaration_Instance> externs;
    NamedObjectTable<IR::ParserValueSet> valueSets;
    std::set<cstring> valueSetsImplemented;
    std::vector<const IR::CalculatedField *> calculatedFields;
    ordered_map<const IR::Node *, const IR::Declaration_Instance *> globalInstances;

    NameCallGraph calledActions{"actions"_cs};
    NameCallGraph calledControls{"controls"_cs};
    NameCallGraph calledCounters{"counters"_cs};
    NameCallGraph calledMeters{"meters"_cs};
    NameCallGraph calledRegisters{"registers"_cs};
    NameCallGraph calledExterns{"externs"_cs};
    NameCallGraph parsers{"parsers"_cs};
    std::map<cstring, IR::Vector<IR::Expression>> extracts;

    std::map<cstring, cstring> directCounters;
    std::map<cstring, const IR::Meter *> directMeters;
    ordered_map<const IR::Meter *, const IR::Declaration_Instance *> meterMap;
    std::map<cstring, const IR::Declaration_Instance *> counterMap;
    ordered_set<const IR::FieldList *> preservedFieldLists;
    ordered_map<const IR::V1Table *, const IR::V1Control *> tableMapping;
    ordered_map<const IR::V1Table *, const IR::Apply *> tableInvocation;
    std::map<cstring, const IR::Type *> finalHeaderType;
    std::map<cstring, cstring> registerLayoutType;
    ordered_map<const IR::MethodCallExpression *, const IR::Type_Header *> extractsSynthesized;
    std::map<cstring, const IR::ParserState *> parserEntryPoints;
    cstring fieldListsEnum;
    std::set<cstring> headerTypesInHeaders;
    std::set<cstring> metadataTypesInHeaders;
    std::set<cstring> parameterTypes;
    std::set<cstring> metadataTypesExcluded;
    std::set<cstring> headerTypesExcluded;

    ConversionContext *conversionContext = nullptr;
    const IR::Parameter *parserPacketIn = nullptr;
    /// Whether the parser is being converted: the packet current() reads
    /// exists there only.
    bool convertingParser = false;
    const IR::Parameter *parserHeadersOut = nullptr;
    IR::Vector<IR::Node> *declarations;
    const IR::V1Control *ingress = nullptr;
    IR::ID ingressReference;
    /// The output name of the egress control, known after createControls.
    cstring egressName;
    const IR::P4Control *verifyChecksums = nullptr;
    const IR::P4Control *updateChecksums = nullptr;
    const IR::P4Control *deparser = nullptr;
    const IR::Expression *latest = nullptr;
    unsigned defaultRegisterWidth = 32;
    /// The parameters of the action being converted that take other names.
    std::map<cstring, cstring> actionArgNames;
    /// The names of the parameters of the action being converted.
    std::set<cstring> actionParameterNames;

    ProgramStructure();
    ProgramStructure(const ProgramStructure &) = delete;
    ProgramStructure &operator=(const ProgramStructure &) = delete;
    virtual ~ProgramStructure() = default;

    /// Parses the P4_16 include file `file` once and appends its declarations.
    void include(cstring file, cstring ppoptions = cstring());
    /// A fresh output name made from `base`, reserved.
    cstring makeUniqueName(cstring base);
    /// `makeUniqueName` for a variable of the action being converted, which
    /// its parameters' names would shadow.
    cstring makeActionTemporaryName(cstring base);
    /// Reserves the names of v1model.p4, core.p4 and the generated program.
    void populateOutputNames();
    static IR::Vector<IR::Annotation> addGlobalNameAnnotation(
        cstring name, const IR::Vector<IR::Annotation> &annotations = {});

    /// The header and metadata types (nothing to do without any).
    void createTypes();
    /// The extern types of the P4_14 program (nothing to do without any).
    void createExterns();

    // Conversion steps; a derived structure may replace any of them.
    virtual const IR::Statement *convertPrimitive(const IR::Primitive *primitive);
    virtual void checkHeaderType(const IR::Type_StructLike *type, bool toStruct);
    virtual const IR::ParserState *convertParser(const IR::V1Parser *parser,
                                                 IR::IndexedVector<IR::Declaration> *locals);
    virtual const IR::StatOrDecl *convertParserStatement(const IR::Expression *expression);
    virtual const IR::P4Control *convertControl(const IR::V1Control *control, cstring newName);
    virtual const IR::Declaration_Instance *convertDirectMeter(const IR::Meter *meter,
                                                               cstring newName);
    virtual const IR::Declaration_Instance *convertDirectCounter(const IR::Counter *counter,
                                                                 cstring newName);
    virtual const IR::Declaration_Instance *convert(const IR::CounterOrMeter *cm,
                                                    cstring newName);
    virtual const IR::Declaration_Instance *convertActionProfile(const IR::ActionProfile *profile,
                                                                 cstring newName);
    virtual const IR::P4Table *convertTable(const IR::V1Table *table, cstring newName,
                                            IR::IndexedVector<IR::Declaration> &locals,
                                            std::map<cstring, cstring> &renameMap);
    virtual const IR::P4Action *convertAction(const IR::ActionFunction *action, cstring newName,
                                              const IR::Meter *directMeter, cstring directCounter);
    virtual const IR::Statement *convertMeterCall(const IR::Meter *meter);
    virtual const IR::Statement *convertCounterCall(cstring counter);
    virtual const IR::Type_Control *controlType(IR::ID name);
    virtual const IR::Expression *counterType(const IR::CounterOrMeter *cm);
    virtual void createChecksumVerifications();
    virtual void createChecksumUpdates();
    virtual void createStructures();
    virtual cstring createType(const IR::Type_StructLike *type, bool header,
                               std::unordered_set<const IR::Type *> *converted);
    virtual void createParser();
    /// The state a transition to `id` goes to; a control ends parsing, and
    /// the first one reached is the ingress. Null after an error.
    const IR::PathExpression *getState(IR::ID id);
    /// The output name of a parser state: its own unless it would clash in
    /// the parser's scope.
    cstring stateName(const IR::V1Parser *state) const;
    /// The output name of a value set, a local of the parser.
    cstring valueSetName(const IR::ParserValueSet *valueSet);
    /// The type of a select key made of fields of these types.
    const IR::Type *explodeType(const std::vector<const IR::Type_Bits *> &fieldTypes);
    /// The keyset of one case value and mask over the select keys.
    const IR::Expression *explodeLabel(const IR::Constant *value, const IR::Constant *mask,
                                       const std::vector<const IR::Type_Bits *> &fieldTypes);
    virtual void createControls();
    virtual void createDeparser();
    /// The deparser `name`: emits every header the parser reaches, in the
    /// order of its transitions; `bodyEditor` rewrites the finished body.
    void createDeparserInternal(IR::ID name, const IR::Parameter *packetParam,
                                const IR::Parameter *headersParam,
                                std::vector<const IR::Parameter *> extraParams,
                                IR::IndexedVector<IR::Declaration> extraLocals,
                                std::function<IR::BlockStatement *(IR::BlockStatement *)> bodyEditor);
    virtual void createMain();
    virtual const IR::Expression *convertFieldList(const IR::Expression *expression);
    virtual const IR::Expression *convertHashAlgorithm(Util::SourceInfo srcInfo,
                                                       IR::ID algorithm);
    virtual const IR::Expression *convertHashAlgorithms(const IR::NameList *algorithms);
    virtual const IR::Declaration_Instance *convert(const IR::Register *reg, cstring newName,
                                                    const IR::Type *valueType);
    virtual const IR::Type_Struct *createFieldListType(const IR::Expression *expression);
    virtual const IR::FieldListCalculation *getFieldListCalculation(
        const IR::Expression *expression);
    /// Empty after an error; else one list: the calculation's only input, or
    /// a new list of all its inputs' fields, in order.
    virtual std::vector<const IR::FieldList *> getFieldLists(
        const IR::FieldListCalculation *flc);
    virtual const IR::PathExpression *paramReference(const IR::Parameter *param);
    /// True when the list takes in the packet payload, itself or through a
    /// list it names.
    bool takesPayload(const IR::FieldList *list) const;
    /// The members of the field-list enum naming the preserved field lists
    /// that hold field `field` of type `header`; null when none does.
    virtual const IR::Vector<IR::Expression> *listIndexes(cstring header, cstring field) const;

    // Helpers shared by the primitive converters and the block builders.
    /// `value` cast to `type`, the casts at `srcInfo`. P4_16 changes width
    /// and signedness in separate casts: the width first, keeping the sign.
    static const IR::Expression *castTo(const IR::Type *type, const IR::Expression *value,
                                        Util::SourceInfo srcInfo = {});
    /// `value` with the numbers of a constant shifted by a field in it
    /// typed `type`, the width of where it goes: P4_16 refuses a shift of a
    /// number of no width by a field. Any other value is returned as it is.
    static const IR::Expression *widthOfPlace(const IR::Type *type, const IR::Expression *value);
    /// `left = right`, with the casts a change of width or signedness to
    /// `type` needs; `type` may be null (no cast).
    static const IR::AssignmentStatement *assign(Util::SourceInfo srcInfo,
                                                 const IR::Expression *left,
                                                 const IR::Expression *right,
                                                 const IR::Type *type);
    /// `left` takes the bits of `right` where `mask` is 1; null after an error.
    const IR::AssignmentStatement *sliceAssign(const IR::Primitive *primitive,
                                               const IR::Expression *left,
                                               const IR::Expression *right,
                                               const IR::Expression *mask);
    /// Whether two types are the same bit type; false for types of
    /// different kinds, an error (reported at `errorPosition`) for others.
    static bool sameBitsType(const IR::Node *errorPosition, const IR::Type *left,
                             const IR::Type *right);
    /// Whether the expression is a field annotated "saturating".
    static bool isSaturatedField(const IR::Expression *expression);
    /// The field-list enum member for the named list, as bit<8>; null after
    /// an error.
    const IR::Expression *listIndex(const IR::Expression *fieldList) const;
    /// Whether `list`, its nested lists included, holds the field.
    bool isFieldInList(cstring typeName, cstring fieldName, const IR::FieldList *list) const;
    /// Whether the reference names a header instance or stack, not metadata.
    bool isHeader(const IR::ConcreteHeaderRef *reference) const;
    /// The actions `table` may run: its action profile's, when it names one
    /// that exists, else its own.
    const safe_vector<IR::ID> &actionReferences(const IR::V1Table *table) const;
    virtual const IR::Vector<IR::Argument> *createApplyArguments(cstring control);
    /// The tables that `control` applies, appended to `out`, which is then
    /// sorted by table name.
    void tablesReferred(const IR::V1Control *control, std::vector<const IR::V1Table *> &out);
    /// Includes v1model.p4 of the current version.
    virtual void loadModel();
    /// Builds the output program; null once an error has been reported.
    virtual const IR::P4Program *create(Util::SourceInfo source);
};

}  // namespace P4::P4V1

#endif  // FRONTENDS_P4_14_FROMV1_0_PROGRAMSTRUCTURE_H_
