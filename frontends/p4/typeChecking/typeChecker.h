#ifndef FRONTENDS_P4_TYPECHECKING_TYPECHECKER_H_
#define FRONTENDS_P4_TYPECHECKING_TYPECHECKER_H_

#include <functional>
#include <initializer_list>
#include <memory>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "absl/container/flat_hash_set.h"
#include "frontends/common/resolveReferences/referenceMap.h"
#include "frontends/common/resolveReferences/resolveReferences.h"
#include "frontends/p4/typeChecking/typeConstraints.h"
#include "frontends/p4/typeChecking/typeMap.h"
#include "frontends/p4/typeChecking/typeSubstitution.h"
#include "ir/ir.h"
#include "ir/pass_manager.h"
#include "ir/visitor.h"

namespace P4 {

// The node classes the engine has rules for. Both faces build their handlers
// from these lists, so that the rewriting and the read-only pass can never
// disagree on what they type. Each row names the class and the engine rule
// it is forwarded to. Expression and statement rules join these lists.

/// Rules run before the children; they visit the children themselves.
#define QZM_TYPEINF_PREORDER_RULES(X) \
    X(Function)                       \
    X(P4Program)                      \
    X(Declaration_Instance)           \
    X(Type_SerEnum)                   \
    X(EntriesList)

/// Rules run after the children: X(class, engine rule).
#define QZM_TYPEINF_POSTORDER_RULES(X)                                                      \
    X(Declaration_MatchKind, postorder)                                                     \
    X(Declaration_Variable, postorder)                                                      \
    X(Declaration_Constant, postorder)                                                      \
    X(P4Control, postorder)                                                                 \
    X(P4Parser, postorder)                                                                  \
    X(Method, postorder)                                                                    \
    X(Type_Type, postorder)                                                                 \
    X(Type_Table, postorder)                                                                \
    X(Type_Error, postorder)                                                                \
    X(Type_InfInt, postorder)                                                               \
    X(Type_Method, postorder)                                                               \
    X(Type_Action, postorder)                                                               \
    X(Type_Name, postorder)                                                                 \
    X(Type_Base, postorder)                                                                 \
    X(Type_Var, postorder)                                                                  \
    X(Type_Enum, postorder)                                                                 \
    X(Type_Extern, postorder)                                                               \
    X(StructField, postorder)                                                               \
    X(Type_Header, postorder)                                                               \
    X(Type_Array, postorder)                                                                \
    X(Type_Struct, postorder)                                                               \
    X(Type_HeaderUnion, postorder)                                                          \
    X(Type_UnknownStruct, postorder)                                                        \
    X(Type_Typedef, postorder)                                                              \
    X(Type_Specialized, postorder)                                                          \
    X(Type_SpecializedCanonical, postorder)                                                 \
    X(Type_Tuple, postorder)                                                                \
    X(Type_P4List, postorder)                                                               \
    X(Type_List, postorder)                                                                 \
    X(Type_Set, postorder)                                                                  \
    X(Type_ArchBlock, postorder)                                                            \
    X(Type_Newtype, postorder)                                                              \
    X(Type_Package, postorder)                                                              \
    X(Type_ActionEnum, postorder)                                                           \
    X(P4Table, postorder)                                                                   \
    X(P4Action, postorder)                                                                  \
    X(P4ValueSet, postorder)                                                                \
    X(Argument, postorder)                                                                  \
    X(SerEnumMember, postorder)                                                             \
    X(Parameter, postorder)                                                                 \
    X(Constant, postorder)                                                                  \
    X(BoolLiteral, postorder)                                                               \
    X(StringLiteral, postorder)                                                             \
    X(PathExpression, postorder)                                                            \
    X(TypeNameExpression, postorder)                                                        \
    X(ConstructorCallExpression, postorder)                                                 \
    X(Cast, postorder)                                                                      \
    X(Member, postorder)                                                                    \
    X(This, postorder)                                                                      \
    X(Invalid, postorder)                                                                   \
    X(Dots, postorder)                                                                      \
    X(DefaultExpression, postorder)                                                         \
    X(InvalidHeader, postorder)                                                             \
    X(InvalidHeaderUnion, postorder)                                                        \
    X(AttribLocal, postorder)                                                               \
    X(LNot, postorder)                                                                      \
    X(Neg, postorder)                                                                       \
    X(UPlus, postorder)                                                                     \
    X(Cmpl, postorder)                                                                      \
    X(Add, binaryArith)                                                                     \
    X(Sub, binaryArith)                                                                     \
    X(Mul, binaryArith)                                                                     \
    X(AddSat, binaryArith)                                                                  \
    X(SubSat, binaryArith)                                                                  \
    X(BAnd, binaryArith)                                                                    \
    X(BOr, binaryArith)                                                                     \
    X(BXor, binaryArith)                                                                    \
    X(Div, unsBinaryArith)                                                                  \
    X(Mod, unsBinaryArith)                                                                  \
    X(LAnd, binaryBool)                                                                     \
    X(LOr, binaryBool)                                                                      \
    X(Shl, shift)                                                                           \
    X(Shr, shift)                                                                           \
    X(Mask, typeSet)                                                                        \
    X(Range, typeSet)                                                                       \
    X(Equ, comparison)                                                                      \
    X(Neq, comparison)                                                                      \
    X(Lss, comparison)                                                                      \
    X(Leq, comparison)                                                                      \
    X(Grt, comparison)                                                                      \
    X(Geq, comparison)                                                                      \
    X(Mux, postorder)                                                                       \
    X(Slice, postorder)                                                                     \
    X(PlusSlice, postorder)                                                                 \
    X(Concat, postorder)                                                                    \
    X(ListExpression, postorder)                                                            \
    X(StructExpression, postorder)                                                          \
    X(P4ListExpression, postorder)                                                          \
    X(HeaderStackExpression, postorder)                                                     \
    X(ForInStatement, postorder)                                                            \
    X(ForStatement, postorder)                                                              \
    X(ArrayIndex, postorder)                                                                \
    X(MethodCallExpression, postorder)                                                      \
    X(MethodCallStatement, postorder)                                                       \
    X(SelectCase, postorder)                                                                \
    X(ParserState, postorder)                                                               \
    X(SelectExpression, postorder)                                                          \
    X(AssignmentStatement, postorder)                                                       \
    X(AddAssign, opAssign)                                                                  \
    X(SubAssign, opAssign)                                                                  \
    X(MulAssign, opAssign)                                                                  \
    X(DivAssign, opAssign)                                                                  \
    X(ModAssign, opAssign)                                                                  \
    X(AddSatAssign, opAssign)                                                               \
    X(SubSatAssign, opAssign)                                                               \
    X(BAndAssign, opAssign)                                                                 \
    X(BOrAssign, opAssign)                                                                  \
    X(BXorAssign, opAssign)                                                                 \
    X(ShlAssign, shiftAssign)                                                               \
    X(ShrAssign, shiftAssign)                                                               \
    X(IfStatement, postorder)                                                               \
    X(SwitchStatement, postorder)                                                           \
    X(ReturnStatement, postorder)                                                           \
    X(ActionListElement, postorder)                                                         \
    X(ActionList, postorder)                                                                \
    X(KeyElement, postorder)                                                                \
    X(Key, postorder)                                                                       \
    X(Property, postorder)                                                                  \
    X(Entry, postorder)                                                                     \
    X(Annotation, postorder)

/// The classes of the enclosing nodes that rules ask about. The walk keeps
/// their records as it enters and leaves them, so that a question costs the
/// number of such nodes around, not the depth of the statements in between.
/// Those without a preorder rule, entered by a preorder of their own (types
/// only when they are typed anew: the walk skips them otherwise).
#define QZM_TYPEINF_ENCLOSING_PLAIN(X) \
    X(P4Parser)                        \
    X(P4Control)                       \
    X(P4Action)                        \
    X(P4Table)                         \
    X(Property)                        \
    X(SelectCase)                      \
    X(Method)                          \
    X(Type_Extern)
/// Those with a preorder rule, entered before it runs.
#define QZM_TYPEINF_ENCLOSING_RULED(X) \
    X(Function)                        \
    X(Declaration_Instance)

namespace Detail {
template <class T>
inline constexpr bool enclosingWithRule = false;
#define QZM_TYPEINF_ENCLOSING_WITH_RULE(T) \
    template <>                            \
    inline constexpr bool enclosingWithRule<IR::T> = true;
QZM_TYPEINF_ENCLOSING_RULED(QZM_TYPEINF_ENCLOSING_WITH_RULE)
#undef QZM_TYPEINF_ENCLOSING_WITH_RULE
}  // namespace Detail

class ReadOnlyTypeInference;

/// The type-inference engine: every typing rule, shared by the rewriting
/// and the read-only pass.
class TypeInferenceBase : public virtual Visitor, public ResolutionContext {
 public:
    /// What a preorder rule returns: the node to keep, and whether its
    /// children have been handled (the walk must not visit them).
    struct PreorderResult {
        const IR::Node* node;
        bool skipChildren;
    };

 protected:
    TypeMap* typeMap;
    const IR::Node* startNode = nullptr;
    /// The names of the type variables made for calls and instantiations,
    /// shared with the learners. They need to differ only from each other: a
    /// variable is told apart by its declaration id, messages show a call's
    /// variable by its original name, and no program name can look like the
    /// others. So the program's names are not gathered for them.
    std::shared_ptr<Detail::UsedNames> variableNames;
    bool readOnly;
    bool checkArrayIndices;
    bool reportUnresolved;
    const IR::ActionList* currentActionList = nullptr;
    /// The walk's records of the enclosing nodes of the classes above,
    /// outermost first; those above the walk's root come first.
    std::vector<const Visitor_Context*> enclosingRecords;
    /// Whether the records above the root were filled in before the walk.
    bool enclosingKnown = false;
    /// Casts between types without variables that the unification of an
    /// enclosing initializer, within the outermost assignment under way,
    /// found to hold: the conversion of each nested element would otherwise
    /// unify its whole type once more.
    absl::flat_hash_set<std::pair<const IR::Type*, const IR::Type*>> groundCastsUnified;
    /// The integer literals that the outermost assignment under way gave the
    /// type their place binds them to: where that place is of a new type,
    /// such a literal, now of the underlying type, is still cast to it.
    absl::flat_hash_set<const IR::Expression*> typedLiterals;
    /// Nesting of the assignment conversions under way.
    unsigned assignmentDepth = 0;

    /// Whether the walk may take over the types of `node`'s subtree from an
    /// earlier check of it (the walk about to enter `node`).
    bool isCheckpoint(const IR::Node* node) const;
    /// What the rules that look at enclosing nodes see around `node`.
    size_t checkpointContext() const;
    /// True when the subtree of `node`, about to be entered, was typed by an
    /// earlier walk and all it read still holds: its entries are taken over
    /// (or are there already) and the walk passes it by.
    bool reuseChecked(const IR::Node* node, size_t context);
    /// Walks `node` with `walk`, recording what its typing adds so that a
    /// later check can take it over; `keep` answers for a node whose earlier
    /// typing is taken over without a walk.
    template <class Walk, class Keep>
    const IR::Node* visitCheckpoint(const IR::Node* node, Walk walk, Keep keep) {
        if (!isCheckpoint(node)) return walk();
        size_t context = checkpointContext();
        if (reuseChecked(node, context)) return keep();
        typeMap->openCheckpoint(node, context, checkArrayIndices);
        const IR::Node* result = walk();
        typeMap->closeCheckpoint(node, result);
        return result;
    }

    void noteResolved(const IR::Path* path, PathKind kind,
                      const IR::IDeclaration* decl) const override {
        typeMap->noteLookup(path, static_cast<TypeMap::Reading>(kind), decl);
    }

    void enterEnclosing() { enclosingRecords.push_back(ctxt); }
    /// Leaves the node being visited if it was entered.
    void leaveEnclosing() {
        if (!enclosingRecords.empty() && enclosingRecords.back() == ctxt)
            enclosingRecords.pop_back();
    }
    /// Fills in what encloses a walk about to start under `context`: this
    /// walk's records when it is this walk's own context (a learner's), else
    /// what climbing `context` once finds.
    void enclosedBy(const TypeInferenceBase* caller, const Visitor_Context* context);

    TypeInferenceBase(TypeMap* typeMap, bool readOnly, bool checkArrayIndices,
                      bool reportUnresolved);
    TypeInferenceBase(TypeMap* typeMap, std::shared_ptr<Detail::UsedNames> variableNames);

    // Walk protocol, called by the faces.
    void start(const IR::Node* node);
    bool done() const;
    void finish(const IR::Node* node);

 public:
    ~TypeInferenceBase() override = default;

    /// The nodes that are checkpoints wherever they stand.
    static bool isCheckpointKind(const IR::Node* node);

    const IR::Type* getType(const IR::Node* element) const;
    void setType(const IR::Node* element, const IR::Type* type);
    /// Lookups are recorded for the checkpoints being typed; what `this`
    /// denotes depends on where it stands.
    using ResolutionContext::getDeclaration;
    const IR::IDeclaration* getDeclaration(const IR::This* pointer,
                                           bool notNull = false) const override;
    // A rule records what it finds for the node it returns and for the node
    // as the walk reached it; these are one node unless the rule or the walk
    // made a copy (always one in the read-only face), and then one entry does.
    void setTypes(const IR::Node* original, const IR::Node* node, const IR::Type* type) {
        setType(original, type);
        if (node != original) setType(node, type);
    }
    void setLeftValues(const IR::Expression* first, const IR::Expression* second) {
        typeMap->setLeftValue(first);
        if (second != first) typeMap->setLeftValue(second);
    }
    void setConstants(const IR::Expression* first, const IR::Expression* second) {
        typeMap->setCompileTimeConstant(first);
        if (second != first) typeMap->setCompileTimeConstant(second);
    }
    void addSubstitutions(const TypeVariableSubstitution* tvs);
    ReadOnlyTypeInference* readOnlyClone() const;
    /// Types a node outside the walked tree; true when that reported errors.
    bool learn(const IR::Node* node, Visitor* caller, const Visitor_Context* context);
    TypeMap* getTypeMap() const { return typeMap; }
    /// The nearest enclosing node of class T (one of those kept above), as
    /// `findContext` finds it; its record, for the node as the walk reached it.
    template <class T>
    const Visitor_Context* enclosingRecord() const {
        for (auto it = enclosingRecords.rbegin(); it != enclosingRecords.rend(); ++it)
            if (*it != ctxt && (*it)->node->is<T>()) return *it;
        return nullptr;
    }
    template <class T>
    const T* enclosing() const {
        const Visitor_Context* record = enclosingRecord<T>();
        return record != nullptr ? record->node->to<T>() : nullptr;
    }

    // Canonical types and parameter lists.
    virtual const IR::Type* canonicalize(const IR::Type* type);
    virtual const IR::ParameterList* canonicalizeParameters(const IR::ParameterList* params);
    virtual const IR::Type* setTypeType(const IR::Type* type, bool learn = true);
    const IR::Type* getTypeType(const IR::Node* element) const;
    /// The type under any new types; null when one of them has no type yet.
    const IR::Type* underNewtypes(const IR::Type* type) const;
    bool canCastBetween(const IR::Type* dest, const IR::Type* src) const;
    bool checkParameters(const IR::ParameterList* parameters, bool forbidModules = false,
                         bool forbidPackage = true) const;

    // Generic declarations.
    static const IR::Type* specialize(const IR::IMayBeGenericType* type,
                                      const IR::Vector<IR::Type>* arguments,
                                      const Visitor_Context* context);
    const IR::Type* cloneWithFreshTypeVariables(const IR::IMayBeGenericType* type);
    /// The method type of a call with type arguments, specialized by them,
    /// its parts typed: made once per method type and arguments while the
    /// type map holds.
    static const IR::Type_MethodBase* specializeCall(TypeMap* typeMap,
                                                     const IR::Type_MethodBase* type,
                                                     const IR::Vector<IR::Type>* arguments,
                                                     const Visitor_Context* context);

    // Instantiation.
    std::pair<const IR::Type*, const IR::Vector<IR::Argument>*> checkExternConstructor(
        const IR::Node* errorPosition, const IR::Type_Extern* ext,
        const IR::Vector<IR::Argument>* arguments);
    bool checkAbstractMethods(const IR::Declaration_Instance* inst, const IR::Type_Extern* type);
    std::pair<const IR::Type*, const IR::Vector<IR::Argument>*> containerInstantiation(
        const IR::Node* node, const IR::Vector<IR::Argument>* arguments,
        const IR::IContainer* container);

    // Unification entry points.
    TypeVariableSubstitution* unifyBase(bool allowCasts, const IR::Node* errorPosition,
                                        const IR::Type* destType, const IR::Type* srcType,
                                        std::string_view errorFormat,
                                        std::initializer_list<const IR::Node*> errorArgs,
                                        std::vector<std::pair<const IR::Type*, const IR::Type*>>*
                                            groundCasts = nullptr,
                                        const Util::SourceInfo& writtenFirst = {});
    /// `written`, when given, is the source as the program wrote it: the
    /// message quotes it rather than the arguments' conversions, at
    /// `writtenAt` when that is valid, else where `written` stands.
    const IR::Expression* assignment(const IR::Node* errorPosition, const IR::Type* destType,
                                     const IR::Expression* sourceExpression,
                                     const IR::Expression* written = nullptr,
                                     const Util::SourceInfo& writtenAt = {});
    /// `{#}` (`invalid`) given the header or header union type `dest` (a
    /// generic one at its type arguments too): a typed compile-time value,
    /// or null for any other type. A conditional between such values
    /// (`isUntypedInvalid`) gets the type in both alternatives.
    const IR::Expression* typedInvalid(const IR::Expression* invalid, const IR::Type* dest);
    /// An initializer without a type (`{ a = 1 }`, `{ 1, 2 }`) given where
    /// a struct-like type `declared` is expected, converted to that type;
    /// any other expression unchanged.
    const IR::Expression* typedInitializer(const IR::Node* errorPosition,
                                           const IR::Type* declared,
                                           const IR::Expression* expression);
    const IR::Expression* constantFold(const IR::Expression* expression);
    bool isLeftValue(const IR::Expression* expression) const;

    // Type declaration helpers.
    bool validateFields(const IR::Type* type, std::function<bool(const IR::Type*)> checker) const;
    bool onlyBitsOrBitStructs(const IR::Type* type) const;
    const IR::Type_Bits* checkUnderlyingEnumType(const IR::Type* enumType);

    // Preorder rules; the instance and function rules exist in a form for
    // each face.
    PreorderResult preorder(const IR::P4Program* program);
    PreorderResult preorder(IR::Function* function);
    PreorderResult preorder(const IR::Function* function);
    PreorderResult preorder(IR::Declaration_Instance* decl);
    PreorderResult preorder(const IR::Declaration_Instance* decl);
    PreorderResult preorder(const IR::Type_SerEnum* type);
    PreorderResult preorder(const IR::EntriesList* list);

    /// The two sides of an equality test; `compare` may replace them.
    struct Comparison {
        const IR::Expression* left;
        const IR::Expression* right;
    };

    // Rules shared by several node classes.
    const IR::Node* binaryArith(const IR::Operation_Binary* expression);
    const IR::Node* unsBinaryArith(const IR::Operation_Binary* expression);
    const IR::Node* binaryBool(const IR::Operation_Binary* expression);
    const IR::Node* shift(const IR::Operation_Binary* expression);
    // A non-negative signed constant shift amount, as the unsigned constant
    // of its width that the shift rules put in its place.
    const IR::Constant* unsignedShiftAmount(const IR::Constant* amount, const IR::Type_Bits* type);
    const IR::Node* typeSet(const IR::Operation_Binary* expression);
    const IR::Node* comparison(const IR::Operation_Relation* expression);
    const IR::Node* opAssign(const IR::OpAssignmentStatement* statement);
    const IR::Node* shiftAssign(const IR::OpAssignmentStatement* statement);
    const IR::Node* actionCall(bool inActionList, const IR::MethodCallExpression* actionCall);
    bool compare(const IR::Node* errorPosition, const IR::Type* left, const IR::Type* right,
                 Comparison* compare);
    bool containsActionEnum(const IR::Type* type) const;
    bool containsHeader(const IR::Type* type);
    const IR::ActionListElement* validateActionInitializer(const IR::Expression* action);
    /// The key type against which labels of `labelType` (select cases, table
    /// entries) are matched: a serializable-enum key labelled by an integer
    /// is matched as its underlying type, the type the integer then takes, so
    /// that the label checks the same when it is typed again. Null when an
    /// underlying type is unknown.
    const IR::Type* keyTypeForLabels(const IR::Type* keyType, const IR::Type* labelType);
    /// Reports `next` (reported as `where`) when it names no parser state.
    void checkNextState(const IR::Node* where, const IR::Expression* next);
    const IR::SelectCase* matchCase(const IR::SelectExpression* select,
                                    const IR::Type_BaseList* selectType,
                                    const IR::SelectCase* selectCase, const IR::Type* caseType);

    // Postorder rules.
#define QZM_TYPEINF_DECLARE_RULE(T, rule) const IR::Node* rule(const IR::T* node);
    QZM_TYPEINF_POSTORDER_RULES(QZM_TYPEINF_DECLARE_RULE)
#undef QZM_TYPEINF_DECLARE_RULE

 private:
    template <class Node>
    PreorderResult preorderFunctionImpl(Node* function);
    template <class Node>
    PreorderResult preorderDeclarationInstanceImpl(Node* decl);
    const IR::Type* canonicalizeFields(const IR::Type_StructLike* type);
    const IR::Node* typeEnumMembers(const IR::Type* type, const IR::IndexedVector<IR::Declaration_ID>* members);
    const IR::Type_Var* newReturnVariable(std::string_view base, cstring originalName);
    const IR::ArgumentInfo* describeArgument(const IR::Argument* argument,
                                             const IR::Type* type) const;
    /// Reports an assignment to something that is no left value.
    bool requireLeftValue(const IR::Expression* target);
    const IR::Node* commonAssign(const IR::BaseAssignmentStatement* statement,
                                 const IR::Type* leftType);
    const IR::Node* unaryArith(const IR::Operation_Unary* expression);
    const IR::Node* foldUnary(const IR::Operation_Unary* expression);
    const IR::Type* underlyingType(const IR::Type* type);
    const IR::Expression* implicitCast(const IR::Expression* operand, const IR::Type* type,
                                       bool foldConstant, bool markConstant);
    const IR::Expression* serEnumBound(const IR::Expression* bound);
    const IR::Type_Bits* slicedType(const IR::AbstractSlice* expression);
    const IR::Node* typeSlice(const IR::AbstractSlice* slice, const IR::Type_Bits* sliced,
                              int width, bool foldable);
    void convertStructToTuple(const IR::Type_StructLike* structType, IR::Type_Tuple* tuple);
    const IR::Expression* convertStructLike(const IR::Expression* source,
                                            const IR::Type* sourceType, const IR::Type* destType,
                                            const IR::Type_StructLike* structType,
                                            bool constant);
};

/// The rewriting pass: rules may replace the nodes they type.
class TypeInference : public virtual Transform, public TypeInferenceBase {
 public:
    TypeInference(TypeMap* typeMap, bool readOnly = false, bool checkArrayIndices = true,
                  bool reportUnresolved = false);
    using Transform::init_apply;
    profile_t init_apply(const IR::Node* node) override;
    const IR::Node* apply_visitor(const IR::Node* node, const char* name = nullptr) override;
    using Transform::end_apply;
    void end_apply(const IR::Node* node) override;
    const IR::Node* preorder(IR::Expression* expression) override;
    const IR::Node* preorder(IR::Type* type) override;
#define QZM_TYPEINF_TRANSFORM_PRE(T) const IR::Node* preorder(IR::T* node) override;
    QZM_TYPEINF_PREORDER_RULES(QZM_TYPEINF_TRANSFORM_PRE)
#undef QZM_TYPEINF_TRANSFORM_PRE
#define QZM_TYPEINF_TRANSFORM_POST(T, rule) const IR::Node* postorder(IR::T* node) override;
    QZM_TYPEINF_POSTORDER_RULES(QZM_TYPEINF_TRANSFORM_POST)
#undef QZM_TYPEINF_TRANSFORM_POST
#define QZM_TYPEINF_TRANSFORM_ENTER(T) const IR::Node* preorder(IR::T* node) override;
    QZM_TYPEINF_ENCLOSING_PLAIN(QZM_TYPEINF_TRANSFORM_ENTER)
#undef QZM_TYPEINF_TRANSFORM_ENTER
#define QZM_TYPEINF_TRANSFORM_LEAVE(T) const IR::Node* postorder(IR::T* node) override;
    QZM_TYPEINF_ENCLOSING_RULED(QZM_TYPEINF_TRANSFORM_LEAVE)
#undef QZM_TYPEINF_TRANSFORM_LEAVE
};

/// The read-only pass: a rule that would change the program is a bug.
class ReadOnlyTypeInference : public virtual Inspector, public TypeInferenceBase {
    friend class TypeInferenceBase;
    ReadOnlyTypeInference(TypeMap* typeMap, std::shared_ptr<Detail::UsedNames> variableNames)
        : TypeInferenceBase(typeMap, std::move(variableNames)) {}

 public:
    explicit ReadOnlyTypeInference(TypeMap* typeMap, bool checkArrayIndices = true,
                                   bool reportUnresolved = false)
        : TypeInferenceBase(typeMap, true, checkArrayIndices, reportUnresolved) {}
    using Inspector::init_apply;
    profile_t init_apply(const IR::Node* node) override;
    const IR::Node* apply_visitor(const IR::Node* node, const char* name = nullptr) override;
    using Inspector::end_apply;
    void end_apply(const IR::Node* node) override;
    bool preorder(const IR::Expression* expression) override;
    bool preorder(const IR::Type* type) override;
#define QZM_TYPEINF_INSPECTOR_PRE(T) bool preorder(const IR::T* node) override;
    QZM_TYPEINF_PREORDER_RULES(QZM_TYPEINF_INSPECTOR_PRE)
#undef QZM_TYPEINF_INSPECTOR_PRE
#define QZM_TYPEINF_INSPECTOR_POST(T, rule) void postorder(const IR::T* node) override;
    QZM_TYPEINF_POSTORDER_RULES(QZM_TYPEINF_INSPECTOR_POST)
#undef QZM_TYPEINF_INSPECTOR_POST
#define QZM_TYPEINF_INSPECTOR_ENTER(T) bool preorder(const IR::T* node) override;
    QZM_TYPEINF_ENCLOSING_PLAIN(QZM_TYPEINF_INSPECTOR_ENTER)
#undef QZM_TYPEINF_INSPECTOR_ENTER
#define QZM_TYPEINF_INSPECTOR_LEAVE(T) void postorder(const IR::T* node) override;
    QZM_TYPEINF_ENCLOSING_RULED(QZM_TYPEINF_INSPECTOR_LEAVE)
#undef QZM_TYPEINF_INSPECTOR_LEAVE
};

/// Gives integer constants the types that unification found for them.
class ConstantTypeSubstitution : public Transform, public ResolutionContext {
    TypeVariableSubstitution* subst;
    TypeMap* typeMap;
    TypeInferenceBase* tc;
    /// Where the literals given a type go, when asked for.
    absl::flat_hash_set<const IR::Expression*>* typed = nullptr;

 public:
    ConstantTypeSubstitution(TypeVariableSubstitution* subst, TypeMap* typeMap,
                             TypeInferenceBase* tc);
    void recordTyped(absl::flat_hash_set<const IR::Expression*>* into) { typed = into; }
    const IR::Node* postorder(IR::Constant* constant) override;
    const IR::Expression* convert(const IR::Expression* expression,
                                  const Visitor_Context* context);
};

/// Copies the recorded types into the expressions' own type fields.
class ApplyTypesToExpressions : public Transform {
    TypeMap* typeMap;
    /// The nodes under which (or at which) an expression's type field is not
    /// the recorded type: the walk stops at every other node, which it would
    /// give back as it is. Found before the walk; only looked up.
    absl::flat_hash_set<const IR::Node*> stale;

 public:
    explicit ApplyTypesToExpressions(TypeMap* typeMap) : typeMap(typeMap) {}
    profile_t init_apply(const IR::Node* node) override;
    void end_apply(const IR::Node* node) override;
    const IR::Node* preorder(IR::Node* node) override;
    const IR::Node* postorder(IR::Node* node) override;
    const IR::Node* postorder(IR::Expression* expression) override;
};

/// Brings the type map (and the reference map, when given) up to date with
/// the program, without changing it.
class TypeChecking : public PassManager {
 public:
    TypeChecking(ReferenceMap* refMap, TypeMap* typeMap, bool updateExpressions = false);
};

/// Calls `fn` on every node of class T under `root`, children first.
template <class T>
void forAllMatching(const IR::Node* root, std::function<void(const T*)> fn) {
    struct Matcher : public Inspector {
        std::function<void(const T*)> fn;
        explicit Matcher(std::function<void(const T*)> fn) : fn(std::move(fn)) {}
        void postorder(const T* node) override { fn(node); }
    } matcher(std::move(fn));
    root->apply(matcher);
}

/// A mutable copy of `node` of its own class.
template <class T>
T* cloneOf(const T* node) {
    return static_cast<T*>(node->clone());
}

/// A table key element's expression as the program writes it (empty where
/// it cannot be quoted): the element's place is that of its expression, but
/// a specialised copy or a folded constant no longer prints as written, and
/// a converted P4_14 key is placed at its read, which is no expression.
cstring writtenKey(const IR::KeyElement* element);

/// Whether `type` (canonical) has no values that a field, an element or a
/// variable could hold: a match kind is only written in a table's key, a
/// string or a list is only given to an extern, void and `_` have no values,
/// and externs and blocks are instances, not data.
bool holdsNoValues(const IR::Type* type);

/// Whether `expression` is a `{#}` without a type yet, or a conditional
/// whose alternatives both are: it takes its header type from where it goes.
bool isUntypedInvalid(const IR::Expression* expression);

/// Whether a type is `int` or a tuple with an `int` component at any depth:
/// a constant can have it, no variable or field.
bool holdsInfInt(const IR::Type* type);

/// Whether a type holds something of variable size (a varbit or a union).
bool hasVarbitsOrUnions(const TypeMap* typeMap, const IR::Type* type);

/// Whether the values of a type have a width in bits: an error, a match kind,
/// a string or a list has none. An enum has the one the target gives it.
bool hasWidth(const TypeMap* typeMap, const IR::Type* type);

}  // namespace P4

#endif  // FRONTENDS_P4_TYPECHECKING_TYPECHECKER_H_
