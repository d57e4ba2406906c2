#include "frontends/p4/inlining.h"

#include <functional>
#include <sstream>
#include <type_traits>

#include "frontends/common/qzm_context.h"
#include "frontends/common/resolveReferences/resolveReferences.h"
#include "frontends/p4/methodInstance.h"
#include "frontends/p4/sharedInstanceNames.h"
#include "frontends/p4/typeChecking/typeChecker.h"
#include "ir/annotations.h"
#include "lib/error.h"
#include "lib/log.h"
#include "lib/written_text.h"

namespace P4 {

std::set<cstring> Inline::noPropagateAnnotations = {cstring("name")};

// ---- Names and substitutions of one instance

void SymRenameMap::setNewName(const IR::IDeclaration* decl, cstring name, cstring extName) {
    INTERNAL_CHECK(decl != nullptr, "Null decl");
    INTERNAL_CHECK(!name.isNullOrEmpty() && !extName.isNullOrEmpty(), "Empty name");
    LOG3("setNewName " << IR::dbp(decl) << " to " << name);
    if (newNames.count(decl)) INTERNAL_BUG("%1%: already renamed", decl);
    newNames.emplace(decl, name);
    newExternalNames.emplace(decl, extName);
}

cstring SymRenameMap::getName(const IR::IDeclaration* decl) const {
    INTERNAL_CHECK(decl != nullptr, "Null decl");
    auto it = newNames.find(decl);
    if (it == newNames.end()) INTERNAL_BUG("%1%: no new name", decl);
    return it->second;
}

cstring SymRenameMap::getExtName(const IR::IDeclaration* decl) const {
    INTERNAL_CHECK(decl != nullptr, "Null decl");
    auto it = newExternalNames.find(decl);
    if (it == newExternalNames.end()) INTERNAL_BUG("%1%: no external name", decl);
    return it->second;
}

namespace {

/// Gives the caller's type the callee's `annotation`, unless the caller has
/// one of its name already. With `joinNoWarn` (a parser) a `noWarn` joins
/// unless the same one is there: each silences a warning of its own, and the
/// def-use warnings run again over the inlined states, which keep none of
/// the callee's. A control's inlined body is a block that keeps them all;
/// joined, they would silence the caller's own statements too.
void propagateAnnotation(IR::Vector<IR::Annotation>& annotations,
                         const IR::Annotation* annotation, bool joinNoWarn) {
    if (Inline::noPropagateAnnotations.count(annotation->name.name)) return;
    if (!joinNoWarn || annotation->name.name != IR::Annotation::noWarnAnnotation) {
        IR::Annotations::addIfNew(annotations, annotation);
        return;
    }
    for (const auto* present : annotations)
        if (present->equiv(*annotation)) return;
    annotations.push_back(annotation);
}

/// The control-plane name `extName` of a declaration of an instance named
/// `prefix`: an absolute name stays as it is.
cstring underPrefix(cstring prefix, cstring extName) {
    if (extName.startsWith(".")) return extName;
    return cstring(prefix.string() + "." + extName.string());
}

/// A fresh internal name made of the control-plane name `extName`.
cstring freshFor(ReferenceMap* refMap, cstring extName) {
    std::string base = extName.string();
    for (char& c : base)
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_') c = '_';
    return refMap->newName(base);
}

/// Gives every declaration with a control-plane identity in the inlined
/// parser or control a program-wide unique name and an external name under
/// the instance's name.
class ComputeNewNames : public Inspector {
    cstring prefix;
    ReferenceMap* refMap;
    SymRenameMap* renames;

    void rename(const IR::Declaration* decl) {
        const auto* annotated = decl->to<IR::IAnnotated>();
        if (annotated == nullptr) INTERNAL_BUG("%1%: no annotations", decl);
        cstring extName = underPrefix(prefix, decl->externalName());
        renames->setNewName(decl, freshFor(refMap, extName), extName);
    }

 public:
    ComputeNewNames(cstring prefix, ReferenceMap* refMap, SymRenameMap* renames)
        : prefix(prefix), refMap(refMap), renames(renames) {
        INTERNAL_CHECK(!prefix.isNullOrEmpty(), "Null prefix");
        INTERNAL_CHECK(refMap != nullptr, "Null refMap");
        setName("ComputeNewNames");
    }
    void postorder(const IR::P4Action* decl) override { rename(decl); }
    void postorder(const IR::P4Table* decl) override { rename(decl); }
    void postorder(const IR::P4ValueSet* decl) override { rename(decl); }
    void postorder(const IR::Declaration_Variable* decl) override { rename(decl); }
    void postorder(const IR::Declaration_Instance* decl) override { rename(decl); }
};

/// Makes the renamed copy of an inlined parser or control: parameters
/// become their arguments, declarations and their uses get the new names.
class Substitutions : public SubstituteParameters {
    ReferenceMap* refMap;
    const SymRenameMap* renames;

    template <class T>
    const IR::Node* renameDeclaration(T* decl) {
        const auto* orig = getOriginal<IR::IDeclaration>();
        cstring newName = renames->getName(orig);
        cstring extName = renames->getExtName(orig);
        LOG3("Renaming " << IR::dbp(orig) << " to " << newName << " (" << extName << ")");
        if (newName.isNullOrEmpty()) INTERNAL_BUG("Identifier with no name");
        decl->name = IR::ID(newName, newName);
        IR::Annotations::addOrReplace(decl->annotations, IR::Annotation::nameAnnotation,
                                      new IR::StringLiteral(extName));
        return decl;
    }

 public:
    using SubstituteParameters::postorder;
    Substitutions(ReferenceMap* refMap, const ParameterSubstitution* params,
                  const TypeVariableSubstitution* tvs, const SymRenameMap* renames)
        : SubstituteParameters(refMap, params, tvs), refMap(refMap), renames(renames) {
        setName("Substitutions");
    }
    const IR::Node* postorder(IR::PathExpression*) override {
        LOG3("(Substitutions) visiting" << IR::dbp(getOriginal()));
        const auto* orig = getOriginal<IR::PathExpression>();
        const IR::IDeclaration* decl = refMap->getDeclaration(orig->path, true);
        if (const auto* param = decl->to<IR::Parameter>()) {
            if (const IR::Argument* value = subst->lookupByName(param->name.name)) {
                LOG3("(Substitutions) Replaced " << IR::dbp(orig) << " for parameter "
                                                 << IR::dbp(param) << " with "
                                                 << IR::dbp(value->expression));
                // The copy of a parameter stands at the parameter; each use
                // of it stays where the callee writes it.
                const auto* copy = value->expression->to<IR::PathExpression>();
                if (copy != nullptr && copy->srcInfo.sameRange(param->srcInfo) &&
                    copy->srcInfo.getSources() == param->srcInfo.getSources()) {
                    const auto& name = copy->path->name;
                    return new IR::PathExpression(
                        orig->srcInfo, IR::Type_Unknown::get(),
                        new IR::Path(orig->path->srcInfo,
                                     IR::ID(orig->path->name.srcInfo, name.name, name.originalName),
                                     copy->path->absolute));
                }
                return value->expression;
            }
        }
        cstring newName = renames->isRenamed(decl) ? renames->getName(decl) : orig->path->name.name;
        if (newName.isNullOrEmpty()) INTERNAL_BUG("Identifier with no name");
        const auto* oldPath = orig->path;
        auto* path = new IR::Path(
            oldPath->srcInfo, IR::ID(oldPath->name.srcInfo, newName, oldPath->name.originalName),
            oldPath->absolute);
        auto* result = new IR::PathExpression(oldPath->srcInfo, IR::Type_Unknown::get(), path);
        LOG3("(Substitutions) replaced " << IR::dbp(orig) << " with " << IR::dbp(result));
        return result;
    }
    const IR::Node* postorder(IR::P4Action* decl) override { return renameDeclaration(decl); }
    const IR::Node* postorder(IR::P4Table* decl) override { return renameDeclaration(decl); }
    const IR::Node* postorder(IR::P4ValueSet* decl) override { return renameDeclaration(decl); }
    const IR::Node* postorder(IR::Declaration_Variable* decl) override {
        return renameDeclaration(decl);
    }
    const IR::Node* postorder(IR::Declaration_Instance* decl) override {
        return renameDeclaration(decl);
    }
};

/// The storage locations that an argument expression denotes.
class FindLocationSets : public Inspector {
    StorageMap* storage;
    // Looked up by expression, never iterated.
    std::map<const IR::Expression*, const LocationSet*> locationSetOf;
    /// What the non-constant indices seen so far read: the element an
    /// argument names moves when one of them is written.
    const LocationSet* indexReads = LocationSet::empty;

 public:
    explicit FindLocationSets(StorageMap* storage) : storage(storage) {
        setName("FindLocationSets");
    }
    /// The index reads collected since the last call.
    const LocationSet* takeIndexReads() {
        const LocationSet* result = indexReads;
        indexReads = LocationSet::empty;
        return result;
    }
    const LocationSet* get(const IR::Expression* expression) const {
        auto it = locationSetOf.find(expression);
        if (it == locationSetOf.end()) INTERNAL_BUG("No location set known for %1%", expression);
        return it->second;
    }
    void set(const IR::Expression* expression, const LocationSet* ls) {
        INTERNAL_CHECK(expression != nullptr, "Null expression");
        INTERNAL_CHECK(ls != nullptr, "Null ls");
        locationSetOf.emplace(expression, ls);
    }

    bool preorder(const IR::Expression* expression) override {
        set(expression, LocationSet::empty);
        return false;
    }
    bool preorder(const IR::TypeNameExpression* expression) override {
        set(expression, LocationSet::empty);
        return false;
    }
    bool preorder(const IR::Operation_Unary* expression) override {
        visit(expression->expr);
        set(expression, get(expression->expr));
        return false;
    }
    bool preorder(const IR::Operation_Binary* expression) override {
        visit(expression->left);
        visit(expression->right);
        set(expression, get(expression->left)->join(get(expression->right)));
        return false;
    }
    bool preorder(const IR::PathExpression* expression) override {
        const auto* decl = storage->refMap->getDeclaration(expression->path, true);
        const StorageLocation* location = storage->getStorage(decl);
        if (location == nullptr) location = storage->add(decl);
        set(expression, location == nullptr ? LocationSet::empty : new LocationSet(location));
        return false;
    }
    bool preorder(const IR::AbstractSlice* expression) override {
        visit(expression->e0);
        set(expression, get(expression->e0));
        return false;
    }
    bool preorder(const IR::Member* expression) override {
        visit(expression->expr);
        const auto* type = storage->typeMap->getType(expression, true);
        if (type->is<IR::Type_Method>()) return false;
        const LocationSet* base = get(expression->expr);
        const auto* baseType = storage->typeMap->getType(expression->expr, true);
        cstring member = expression->member.name;
        if (baseType->is<IR::Type_Array>()) {
            if (member == IR::Type_Array::next || member == IR::Type_Array::last) {
                set(expression, base);
                return false;
            }
            if (member == IR::Type_Array::lastIndex) {
                set(expression, base->getArrayLastIndex());
                return false;
            }
            if (member == IR::Type_Array::arraySize) {
                set(expression, LocationSet::empty);
                return false;
            }
        }
        set(expression, base->getField(member));
        return false;
    }
    bool preorder(const IR::ArrayIndex* expression) override {
        visit(expression->left);
        visit(expression->right);
        const LocationSet* base = get(expression->left);
        if (const auto* index = expression->right->to<IR::Constant>()) {
            set(expression, base->getIndex(index->asUnsigned()));
        } else {
            // The element named depends on the index: an argument that
            // writes the index must not stand beside this one.
            indexReads = indexReads->join(get(expression->right));
            set(expression, base->allElements());
        }
        return false;
    }
    bool preorder(const IR::Mux* expression) override {
        visit(expression->e0);
        visit(expression->e1);
        visit(expression->e2);
        set(expression,
            get(expression->e0)->join(get(expression->e1))->join(get(expression->e2)));
        return false;
    }
    bool preorder(const IR::ListExpression* expression) override {
        const LocationSet* result = LocationSet::empty;
        for (const auto* component : expression->components) {
            visit(component);
            result = result->join(get(component));
        }
        set(expression, result);
        return false;
    }
};

/// Gives every state of a copy of a sub-parser a fresh name; accept becomes
/// the continuation of the call.
class ComputeNewStateNames : public Inspector {
    ReferenceMap* refMap;
    cstring prefix;
    cstring newAcceptName;
    std::map<cstring, cstring>* stateRenameMap;

 public:
    ComputeNewStateNames(ReferenceMap* refMap, cstring prefix, cstring newAcceptName,
                         std::map<cstring, cstring>* stateRenameMap)
        : refMap(refMap), prefix(prefix), newAcceptName(newAcceptName),
          stateRenameMap(stateRenameMap) {
        INTERNAL_CHECK(refMap != nullptr, "Null refMap");
        setName("ComputeNewStateNames");
    }
    bool preorder(const IR::ParserState* state) override {
        cstring newName;
        if (state->name.name == IR::ParserState::reject)
            newName = state->name.name;
        else if (state->name.name == IR::ParserState::accept)
            newName = newAcceptName;
        else
            newName = refMap->newName(prefix.string() + "_" + state->name.name.string());
        stateRenameMap->emplace(state->name.name, newName);
        return false;
    }
};

/// Renames the states of a parser and the transitions to them.
class RenameStates : public Transform {
    const std::map<cstring, cstring>* stateRenameMap;

 public:
    explicit RenameStates(const std::map<cstring, cstring>* stateRenameMap)
        : stateRenameMap(stateRenameMap) {
        setName("RenameStates");
    }
    const IR::Node* preorder(IR::Path* path) override {
        auto it = stateRenameMap->find(path->name.name);
        if (it == stateRenameMap->end() || it->second.isNullOrEmpty())
            INTERNAL_BUG("Identifier with no name");
        path->name = IR::ID(path->name.srcInfo, it->second, path->name.originalName);
        return path;
    }
    const IR::Node* preorder(IR::SelectCase* selectCase) override {
        visit(selectCase->state, "state");
        prune();
        return selectCase;
    }
    const IR::Node* preorder(IR::SelectExpression* expression) override {
        expression->selectCases.visit_children(*this, "selectCases");
        prune();
        return expression;
    }
    const IR::Node* preorder(IR::ParserState* state) override {
        prune();
        if (state->name.name == IR::ParserState::accept ||
            state->name.name == IR::ParserState::reject)
            return state;
        auto it = stateRenameMap->find(state->name.name);
        if (it == stateRenameMap->end() || it->second.isNullOrEmpty())
            INTERNAL_BUG("Identifier with no name");
        state->name = IR::ID(state->name.srcInfo, it->second, state->name.originalName);
        if (state->selectExpression != nullptr) visit(state->selectExpression, "selectExpression");
        return state;
    }
    const IR::Node* preorder(IR::P4Parser* parser) override {
        parser->states.visit_children(*this, "states");
        prune();
        return parser;
    }
};

/// The statements that make every header reachable from `expression`
/// invalid: what an `out` argument holds before the callee writes it.
void generateResets(const ReferenceMap* refMap, const TypeMap* typeMap, const IR::Type* type,
                    const IR::Expression* expression, IR::IndexedVector<IR::StatOrDecl>& out) {
    std::function<const IR::Type*(const IR::Type*)> resolve =
        [&](const IR::Type* type) -> const IR::Type* {
        if (const auto* name = type->to<IR::Type_Name>()) {
            const auto* decl = refMap->getDeclaration(name->path, false);
            const auto* declared = decl == nullptr ? nullptr : decl->to<IR::Type>();
            // A typedef stands for the type it names.
            if (const auto* alias = declared ? declared->to<IR::Type_Typedef>() : nullptr)
                return resolve(alias->type);
            return declared;
        }
        const auto* canonical = typeMap->getTypeType(type, false);
        return canonical ? canonical : type;
    };
    Detail::appendHeaderResets(resolve, type, expression, out);
}

// The type by which the copy of an out parameter is reset at a call: a
// type parameter of a generic callee (one SpecializeAll left as it is) is
// the argument's type there.
const IR::Type* resetType(const TypeMap* typeMap, const IR::Parameter* param,
                          const IR::Argument* arg) {
    const auto* type = typeMap->getTypeType(param->type, false);
    if (type == nullptr || !type->is<IR::Type_Var>() || arg == nullptr) return param->type;
    const auto* argumentType = typeMap->getType(arg->expression, false);
    return argumentType != nullptr ? argumentType : param->type;
}

// The renaming keeps unchanged subtrees, so a statement with no name in it
// (exit, return, break, continue, an empty statement) would be the same
// node in every inlined copy, and the analyses that key their facts on
// nodes would see one statement in several places. Such statements, and
// the statements around them, get nodes of their own in each copy.
const IR::StatOrDecl* freshStatements(const IR::StatOrDecl* node) {
    if (node == nullptr) return nullptr;
    if (node->is<IR::ExitStatement>() || node->is<IR::BreakStatement>() ||
        node->is<IR::ContinueStatement>() || node->is<IR::EmptyStatement>())
        return node->clone()->to<IR::StatOrDecl>();
    if (const auto* ret = node->to<IR::ReturnStatement>())
        return ret->expression == nullptr ? ret->clone() : ret;
    auto fresh = [](const IR::Statement* statement) {
        return statement == nullptr ? nullptr : freshStatements(statement)->to<IR::Statement>();
    };
    if (const auto* block = node->to<IR::BlockStatement>()) {
        IR::IndexedVector<IR::StatOrDecl> components;
        bool changed = false;
        for (const auto* component : block->components) {
            components.push_back(freshStatements(component));
            changed |= components.back() != component;
        }
        if (!changed) return block;
        auto* result = block->clone();
        result->components = components;
        return result;
    }
    if (const auto* ifs = node->to<IR::IfStatement>()) {
        const auto* ifTrue = fresh(ifs->ifTrue);
        const auto* ifFalse = fresh(ifs->ifFalse);
        if (ifTrue == ifs->ifTrue && ifFalse == ifs->ifFalse) return ifs;
        auto* result = ifs->clone();
        result->ifTrue = ifTrue;
        result->ifFalse = ifFalse;
        return result;
    }
    if (const auto* sw = node->to<IR::SwitchStatement>()) {
        IR::Vector<IR::SwitchCase> cases;
        bool changed = false;
        for (const auto* c : sw->cases) {
            const auto* statement = fresh(c->statement);
            if (statement == c->statement) {
                cases.push_back(c);
                continue;
            }
            auto* copy = c->clone();
            copy->statement = statement;
            cases.push_back(copy);
            changed = true;
        }
        if (!changed) return sw;
        auto* result = sw->clone();
        result->cases = cases;
        return result;
    }
    auto freshBody = [&fresh](const auto* loop) -> const IR::StatOrDecl* {
        const auto* body = fresh(loop->body);
        if (body == loop->body) return loop;
        auto* result = loop->clone();
        result->body = body;
        return result;
    };
    if (const auto* loop = node->to<IR::ForStatement>()) return freshBody(loop);
    if (const auto* loop = node->to<IR::ForInStatement>()) return freshBody(loop);
    return node;
}

/// Adds the names of one rewritten container to the map of the program it
/// stands in, which keeps all it knows of the rest; applied with the walk's
/// context, names outside the container resolve in the program.
class ResolveAddedNames : public ResolveReferences {
    ReferenceMap* map;

 public:
    explicit ResolveAddedNames(ReferenceMap* refMap) : ResolveReferences(refMap), map(refMap) {
        setName("ResolveAddedNames");
    }
    profile_t init_apply(const IR::Node* node) override {
        anyOrder = map->isV1();
        return Inspector::init_apply(node);
    }
    void end_apply(const IR::Node*) override {}

 protected:
    void bind(const IR::Path* path, const IR::IDeclaration* decl) const override {
        map->rebindDeclaration(path, decl);
    }
};

}  // namespace

template <class T>
const T* PerInstanceSubstitutions::rename(ReferenceMap* refMap, const IR::Node* node) {
    INTERNAL_CHECK(refMap != nullptr, "Null refMap");
    Substitutions rename(refMap, &parameterSubstitution, &typeVariableSubstitution, &renames);
    const IR::Node* result = node->apply(rename);
    INTERNAL_CHECK(result != nullptr, "Null convert");
    const T* typed = result->to<T>();
    INTERNAL_CHECK(typed != nullptr, "Null result");
    return typed;
}

template const IR::P4Control* PerInstanceSubstitutions::rename<IR::P4Control>(ReferenceMap*,
                                                                              const IR::Node*);
template const IR::P4Parser* PerInstanceSubstitutions::rename<IR::P4Parser>(ReferenceMap*,
                                                                            const IR::Node*);

/// One copy of a parser whose instances are inlined into its copies (see
/// `InlineList::analyze`), as it reads in the caller the walk is in, which
/// reaches it through a chain of instances. What the parser decides for its
/// instances (temporaries, aliasing, the arguments of the first call) is
/// decided in its own context, as inlining into it first would; the results
/// are read through its substitutions, so every level of a chain has its own
/// states copied once however deep it is.
struct ParserLevel {
    /// As the program declares it.
    const IR::P4Parser* parser;
    /// Its instances to inline and their calls; null for none.
    const InlineSummary::PerCaller* work;
    /// Its names as the caller reads them.
    PerInstanceSubstitutions* substs;
    /// Its apply parameters as bound in the parser that instantiates it: the
    /// statements around each call are decided from these.
    ParameterSubstitution local;
    /// Put in front of its control-plane names and of its state names.
    cstring prefix;
    cstring statePrefix;
    /// The instances through which the caller reaches it, its own last.
    std::vector<const IR::Declaration_Instance*> chain;
    std::map<const IR::Declaration_Instance*, ParserLevel*> children;
    /// The copies of each instance's callee that gave the caller their
    /// locals, for the first call to take its states from.
    std::map<const IR::Declaration_Instance*, const IR::P4Parser*> spareCopies;

    ParserLevel(const IR::P4Parser* parser, const InlineSummary::PerCaller* work,
                PerInstanceSubstitutions* substs, cstring prefix, cstring statePrefix)
        : parser(parser), work(work), substs(substs), prefix(prefix), statePrefix(statePrefix) {}
};

// ---- The list of instances

void CallInfo::dbprint(std::ostream& out) const {
    out << "Inline ";
    Detail::printNode(out, callee);
    out << " into ";
    Detail::printNode(out, caller);
    out << " with " << invocations.size() << " invocations";
}

size_t InlineSummary::PerCaller::key_hash::operator()(const key_t& key) const {
    std::ostringstream text;
    key.first->dbprint(text);
    key.second->dbprint(text);
    return std::hash<std::string>()(text.str());
}

bool InlineSummary::PerCaller::key_equal::operator()(const key_t& a, const key_t& b) const {
    return a.first->equiv(*b.first) && a.second->equiv(*b.second);
}

void InlineSummary::PerCaller::add(const CallInfo* info) {
    calleeOfInstance[info->instantiation] = info->callee;
    for (const auto* statement : info->invocations) {
        if (!instanceOfCall.count(statement)) callsInOrder.push_back(statement);
        instanceOfCall[statement] = info->instantiation;
    }
}

void InlineSummary::addCall(const CallInfo* info, unsigned stage) {
    if (stage != 0) {
        stageOf[info->caller] = stage;
        copiedLater.insert(info->callee);
    }
    workByCaller[info->caller].add(info);
}

void InlineSummary::dbprint(std::ostream& out) const {
    out << "Inline " << workByCaller.size() << " call sites";
}

void InlineList::addInstantiation(const IR::IContainer* caller, const IR::IContainer* callee,
                                  const IR::Declaration_Instance* instantiation) {
    INTERNAL_CHECK(caller != nullptr, "Null caller");
    INTERNAL_CHECK(callee != nullptr, "Null callee");
    INTERNAL_CHECK(instantiation != nullptr, "Null instantiation");
    LOG3("Inline instantiation " << IR::dbp(instantiation));
    callInfos[instantiation] = new CallInfo(caller, callee, instantiation);
}

void InlineList::addInvocation(const IR::Declaration_Instance* instance,
                               const IR::MethodCallStatement* statement) {
    LOG3("Inline invocation " << IR::dbp(instance) << " at " << IR::dbp(statement));
    CallInfo* info = callInfos[instance];
    if (info == nullptr) INTERNAL_BUG("Could not locate instance %1% invoked by %2%", instance,
                                      statement);
    info->addInvocation(statement);
}

void InlineList::analyze() {
    CallGraph<const IR::IContainer*> cg(cstring("Call-graph"));
    for (const auto& [instance, info] : callInfos) {
        (void)instance;
        size_t n = info->invocations.size();
        if (n == 0) {
            LOG3("Callee " << IR::dbp(info->callee) << " in " << IR::dbp(info->caller)
                           << " is never invoked");
            continue;
        }
        if (multipleInvocationsAllowed || n == 1) {
            cg.calls(info->caller, info->callee);
        } else {
            auto it = info->invocations.begin();
            const auto* first = *it++;
            error(ErrorType::ERR_UNSUPPORTED_ON_TARGET,
                  "Multiple invocations of the same object not supported on this target: %1%, "
                  "%2%",
                  first, *it);
        }
    }
    std::vector<const IR::IContainer*> order;
    cg.sort(order);

    // A parser applied only as an instance in other parsers is not rewritten:
    // each copy of it is made from it as declared, and its own instances are
    // inlined into that copy (see `ParserLevel`). Rewritten first, each
    // parser of a chain would hold all the levels below it, and the copies
    // would grow with the square of the chain's length. Its instances must
    // be of parsers that are not rewritten either, as their callers would
    // copy the rewritten versions.
    std::map<const IR::IContainer*, std::vector<const CallInfo*>> appliedByCaller;
    std::set<const IR::IContainer*> appliedCallees, idleCallees;
    for (const auto& [instance, info] : callInfos) {
        (void)instance;
        if (info->invocations.empty()) {
            idleCallees.insert(info->callee);
            continue;
        }
        appliedByCaller[info->caller].push_back(info);
        appliedCallees.insert(info->callee);
    }
    expansions.clear();
    std::map<const IR::IContainer*, bool> known;
    std::function<bool(const IR::IContainer*)> expanded = [&](const IR::IContainer* parser) {
        auto it = known.find(parser);
        if (it != known.end()) return it->second;
        bool result = parser->to<IR::P4Parser>() != nullptr && !outsideParsers.count(parser) &&
                      appliedCallees.count(parser) && !idleCallees.count(parser);
        auto callees = appliedByCaller.find(parser);
        if (result && callees != appliedByCaller.end())
            for (const auto* info : callees->second)
                if (appliedByCaller.count(info->callee) && !expanded(info->callee)) result = false;
        known.emplace(parser, result);
        return result;
    };
    outsideParsers.clear();

    for (const auto* container : order) {
        bool expand = appliedByCaller.count(container) && expanded(container);
        for (const auto& [instance, info] : callInfos) {
            (void)instance;
            // A never-applied instance has no call to replace: it stays until
            // the removal of unused declarations takes it away.
            if (info->caller != container || info->invocations.empty()) continue;
            if (expand)
                expansions[container].add(info);
            else
                inliningOrder.push_back(info);
        }
    }
    std::reverse(inliningOrder.begin(), inliningOrder.end());
    // The next run discovers the instances of the program it sees: kept, a
    // record of this one would make a batch of its own there, which finds
    // its caller gone, and would hold every version of its containers.
    callInfos.clear();
}

InlineSummary* InlineList::next() {
    auto* result = Detail::nextBatch<InlineSummary>(inliningOrder);
    if (result == nullptr) {
        // Each key is a version of a container: kept, it would hold them all.
        positions.clear();
        return nullptr;
    }
    // In a chain of instances every batch holds one, and a walk per batch
    // resolves and type-checks the whole program each time.
    size_t last = 0;
    for (const auto& entry : result->workByCaller) last = std::max(last, position(entry.first));
    Detail::joinFollowing(
        inliningOrder, last, [this](const CallInfo* info) { return position(info->caller); },
        [result](const CallInfo* info, unsigned stage) { result->addCall(info, stage); });
    return result;
}

std::vector<const IR::IContainer*> InlineList::takeExpanded() {
    std::vector<const IR::IContainer*> result;
    for (const auto& entry : expansions) result.push_back(entry.first);
    // Each names versions of the program's parsers: kept, it would hold them.
    expansions.clear();
    return result;
}

void InlineList::replace(const IR::IContainer* container, const IR::IContainer* replacement) {
    INTERNAL_CHECK(container != nullptr, "Null container");
    INTERNAL_CHECK(replacement != nullptr, "Null replacement");
    LOG3("Replacing " << IR::dbp(container) << " with " << IR::dbp(replacement));
    for (auto* info : inliningOrder) {
        if (info->callee == container) info->callee = replacement;
        if (info->caller == container) info->caller = replacement;
    }
    positions.replace(container, replacement);
}

// ---- Discovery

DiscoverInlining::DiscoverInlining(InlineList* list, ReferenceMap* refMap, TypeMap* typeMap,
                                   IHasBlock* evaluator)
    : list(list), refMap(refMap), typeMap(typeMap), evaluator(evaluator) {
    INTERNAL_CHECK(refMap != nullptr, "Null refMap");
    INTERNAL_CHECK(typeMap != nullptr, "Null typeMap");
    INTERNAL_CHECK(evaluator != nullptr, "Null evaluator");
    setName("DiscoverInlining");
    visitSharedOnce = false;
}

Visitor::profile_t DiscoverInlining::init_apply(const IR::Node* node) {
    toplevel = evaluator->getToplevelBlock();
    INTERNAL_CHECK(toplevel != nullptr, "Null toplevel");
    return Inspector::init_apply(node);
}

/// The inliner copies a callee at its instance's declaration; one constructed
/// in an argument has none until MoveConstructors (or SpecializeAll, for an
/// argument of a top-level instance) declares it.
bool DiscoverInlining::declaredInstance(const IR::Block* block) {
    if (block->node->is<IR::Declaration_Instance>()) return true;
    // Quoted as written: a copy made for its arguments has a name of its own.
    Util::errorAsWritten(ErrorType::ERR_UNSUPPORTED,
                         "%1%%2%: a parser or control constructed in an argument is inlined "
                         "only once declared as an instance; the passes that declare it "
                         "(MoveConstructors, SpecializeAll) cannot be excluded here",
                         block->node);
    return false;
}

void DiscoverInlining::visit_all(const IR::Block* block) {
    for (const auto& [key, value] : block->constantValue) {
        (void)key;
        if (value == nullptr) continue;
        if (const auto* child = value->to<IR::Block>()) visit(child);
        if (errorCount() > 0) return;
    }
}

bool DiscoverInlining::preorder(const IR::P4Program* program) {
    for (const auto* object : program->objects)
        if (const auto* container = object->to<IR::IContainer>())
            if (object->is<IR::P4Control>() || object->is<IR::P4Parser>())
                list->notePosition(container);
    visit_all(toplevel);
    return false;
}

bool DiscoverInlining::preorder(const IR::Block* block) {
    visit_all(block);
    return false;
}

bool DiscoverInlining::preorder(const IR::ControlBlock* block) {
    LOG4("Visiting " << block);
    const IR::Node* parent = getContext() == nullptr ? nullptr : getContext()->node;
    if (parent != nullptr && parent->is<IR::ParserBlock>()) {
        error(ErrorType::ERR_INVALID, "%1%: instantiation of control in parser", block->node);
        return false;
    }
    if (parent != nullptr && parent->is<IR::ControlBlock>() && inlineControls) {
        if (!declaredInstance(block)) return false;
        // The body is copied into the caller as it stands: a return left in
        // it would leave the caller too.
        bool returns = false;
        forAllMatching<IR::ReturnStatement>(
            block->container->body, [&](const IR::ReturnStatement* statement) {
                returns = true;
                error(ErrorType::ERR_UNSUPPORTED,
                      "%1%a return of a control applied by another control is removed, before "
                      "the control is inlined, only by P4::RemoveReturns, which cannot be "
                      "excluded here",
                      statement->srcInfo);
            });
        if (returns) return false;
        const auto* caller = parent->to<IR::ControlBlock>()->container;
        LOG3("Will inline " << IR::dbp(block) << "@" << IR::dbp(block->node) << " into "
                            << IR::dbp(parent));
        list->addInstantiation(caller, block->container,
                               block->node->to<IR::Declaration_Instance>());
    }
    visit_all(block);
    if (errorCount() == 0) visit(block->container->body);
    return false;
}

bool DiscoverInlining::preorder(const IR::ParserBlock* block) {
    LOG4("Visiting " << block);
    const IR::Node* parent = getContext() == nullptr ? nullptr : getContext()->node;
    if (parent != nullptr && parent->is<IR::ControlBlock>()) {
        error(ErrorType::ERR_INVALID, "%1%: instantiation of parser in control", block->node);
        return false;
    }
    if (parent == nullptr || !parent->is<IR::ParserBlock>())
        list->noteOutsideParsers(block->container);
    if (parent != nullptr && parent->is<IR::ParserBlock>()) {
        if (!declaredInstance(block)) return false;
        const auto* caller = parent->to<IR::ParserBlock>()->container;
        LOG3("Will inline " << IR::dbp(block) << "@" << IR::dbp(block->node) << " into "
                            << IR::dbp(parent));
        list->addInstantiation(caller, block->container,
                               block->node->to<IR::Declaration_Instance>());
    }
    visit_all(block);
    if (errorCount() == 0) block->container->states.visit_children(*this, "states");
    return false;
}

void DiscoverInlining::postorder(const IR::MethodCallStatement* statement) {
    LOG4("Visiting " << IR::dbp(statement) << " " << statement);
    auto* mi = MethodInstance::resolve(statement->methodCall, refMap, typeMap);
    if (mi == nullptr || !mi->isApply()) return;
    const auto* am = mi->to<ApplyMethod>();
    INTERNAL_CHECK(am != nullptr, "Null am");
    const auto* type = typeMap->getType(am->object->getNode(), false);
    if (type == nullptr)
        if (const auto* instance = am->object->to<IR::Declaration_Instance>())
            type = typeMap->getTypeType(instance->type, false);
    if (type == nullptr || !(type->is<IR::Type_Control>() || type->is<IR::Type_Parser>()))
        return;
    if (const auto* instance = am->object->to<IR::Declaration_Instance>()) {
        list->addInvocation(instance, statement);
    } else if (!am->object->is<IR::Parameter>()) {
        INTERNAL_BUG("%1% expected a constructor parameter", am->object);
    }
}

// ---- The inliner

GeneralInliner::GeneralInliner(ReferenceMap* refMap, bool reuseParserStates)
    : refMap(refMap), typeMap(new TypeMap()), reuseParserStates(reuseParserStates) {
    INTERNAL_CHECK(refMap != nullptr, "Null refMap");
    setName("GeneralInliner");
}

Visitor::profile_t GeneralInliner::init_apply(const IR::Node* node) {
    ResolveReferences resolve(refMap);
    TypeChecking typeChecking(refMap, typeMap);
    refMap->clear();
    node->apply(resolve);
    node->apply(typeChecking);
    if (!workList->copiedLater.empty()) addedNames = new ResolveAddedNames(refMap);
    return AbstractInliner::init_apply(node);
}

void GeneralInliner::end_apply(const IR::Node* node) {
    // Its memos hold the versions of the program the walk saw.
    addedNames = nullptr;
    Transform::end_apply(node);
}

bool GeneralInliner::startCaller(const IR::IContainer* orig) {
    auto it = workList->workByCaller.find(orig);
    if (it == workList->workByCaller.end()) return false;
    // A joined batch stops where its batch alone would have: at an error.
    if (workList->stage(orig) != 0 && errorCount() > 0) return false;
    currentWork = &it->second;
    for (auto& entry : currentWork->calleeOfInstance) entry.second = workList->latest(entry.second);
    return true;
}

void GeneralInliner::endCaller(const IR::IContainer* orig, const IR::IContainer* caller) {
    list->replace(orig, caller);
    currentWork = nullptr;
    if (!workList->copiedLater.count(orig)) return;
    workList->rewritten[orig] = caller;
    // The copies made from it resolve their names through the map.
    caller->getNode()->apply(*addedNames, getContext());
}

std::set<const IR::Parameter*> GeneralInliner::aliasedParameters(const MethodInstance* mi) const {
    StorageMap storage(refMap, typeMap);
    FindLocationSets finder(&storage);
    std::vector<std::pair<const IR::Parameter*, const LocationSet*>> sets;
    for (const IR::Parameter* param : mi->substitution.getParametersInArgumentOrder()) {
        const IR::Argument* arg = mi->substitution.lookup(param);
        if (arg == nullptr) continue;
        arg->expression->apply(finder);
        const LocationSet* set = finder.get(arg->expression)->join(finder.takeIndexReads());
        sets.emplace_back(param, set->canonicalize());
    }
    std::set<const IR::Parameter*> result;
    for (const auto& [p1, s1] : sets)
        for (const auto& [p2, s2] : sets) {
            if (p1 == p2 || !s1->overlaps(s2)) continue;
            LOG4("Arg for " << IR::dbp(p1) << " aliases with arg for " << IR::dbp(p2)
                            << ": using temp");
            result.insert(p1);
            result.insert(p2);
        }
    return result;
}

namespace {

/// The names of the instances that other locals take as constructor
/// arguments.
std::set<cstring> passedOnInstances(const IR::IndexedVector<IR::Declaration>& locals) {
    std::set<cstring> passedOn;
    for (const IR::Declaration* local : locals)
        if (const auto* instance = local->to<IR::Declaration_Instance>())
            for (const auto* argument : *instance->arguments)
                if (const auto* path = argument->expression->to<IR::PathExpression>())
                    passedOn.insert(path->path->name.name);
    return passedOn;
}

/// Whether an argument holds a call other than of a built-in method such as
/// `isValid`: standing for its parameter, it would be called at each use
/// rather than once, where the calls of functions cannot be inlined.
bool holdsCall(const IR::Argument* argument, const ReferenceMap* refMap, TypeMap* typeMap) {
    bool found = false;
    forAllMatching<IR::MethodCallExpression>(argument, [&](const IR::MethodCallExpression* call) {
        const auto* mi = MethodInstance::resolve(call, refMap, typeMap);
        if (mi == nullptr || !mi->is<BuiltInMethod>()) found = true;
    });
    return found;
}

/// Whether an argument is a stack's `next` element: standing for an inout
/// parameter, an extract into the parameter would advance the stack, which
/// the copy the call makes does not.
bool isNextElement(const IR::Argument* argument, TypeMap* typeMap) {
    const auto* member = argument->expression->to<IR::Member>();
    return member != nullptr && member->member.name == IR::Type_Array::next &&
           typeMap->getType(member->expr, true)->is<IR::Type_Array>();
}

/// The first call of `instance` among `work`'s (null for none), and whether
/// all its calls equal that one.
std::pair<const IR::MethodCallStatement*, bool> firstCallOf(
    const InlineSummary::PerCaller& work, const IR::Declaration_Instance* instance) {
    const IR::MethodCallStatement* firstCall = nullptr;
    for (const auto* call : work.callsInOrder) {
        if (work.instanceOfCall.at(call) != instance) continue;
        if (firstCall == nullptr)
            firstCall = call;
        else if (!call->equiv(*firstCall))
            return {firstCall, false};
    }
    return {firstCall, true};
}

/// A copy of a parameter's substitute placed at the call `mi`: the copies
/// between arguments and parameters stand at the call, so a message about
/// one, and its source in the pipeline description, point there and not at
/// the parameter's declaration.
const IR::Expression* atCall(const IR::Expression* substitute, const MethodInstance* mi) {
    auto* copy = static_cast<IR::Expression*>(substitute->clone());
    copy->srcInfo = mi->mce->srcInfo;
    return copy;
}

/// An action declared outside `callee` that `callee` calls or lists in a
/// table, directly or through other such actions, and in which an exit
/// stands; else null.
const IR::P4Action* exitingOutsideAction(const IR::P4Control* callee,
                                         const ReferenceMap* refMap) {
    struct Scan : public Inspector {
        const ReferenceMap* refMap;
        bool exits = false;
        std::vector<const IR::P4Action*> actions;
        explicit Scan(const ReferenceMap* refMap) : refMap(refMap) {}
        bool preorder(const IR::ExitStatement*) override { return !(exits = true); }
        void postorder(const IR::PathExpression* path) override {
            if (const auto* decl = refMap->getDeclaration(path->path, false))
                if (const auto* action = decl->to<IR::P4Action>()) actions.push_back(action);
        }
    };
    std::set<const IR::P4Action*> seen;
    for (const auto* decl : callee->controlLocals)
        if (const auto* action = decl->to<IR::P4Action>()) seen.insert(action);
    std::vector<const IR::Node*> work{callee};
    while (!work.empty()) {
        const IR::Node* node = work.back();
        work.pop_back();
        Scan scan(refMap);
        node->apply(scan);
        if (scan.exits && node != callee) return node->to<IR::P4Action>();
        for (const auto* action : scan.actions)
            if (seen.insert(action).second) work.push_back(action);
    }
    return nullptr;
}

/// What a call of a control copies back from its parameters' copies to its
/// out and inout arguments, in argument order.
IR::IndexedVector<IR::StatOrDecl> copyBackOfCall(const MethodInstance* mi,
                                                 const PerInstanceSubstitutions* substs) {
    IR::IndexedVector<IR::StatOrDecl> copyBack;
    for (const IR::Parameter* param : mi->substitution.getParametersInArgumentOrder()) {
        if (param->direction != IR::Direction::Out && param->direction != IR::Direction::InOut)
            continue;
        const IR::Argument* bound = substs->parameterSubstitution.lookupByName(param->name.name);
        const IR::Argument* arg = mi->substitution.lookupByName(param->name.name);
        if (bound == nullptr || arg == nullptr || arg->expression->equiv(*bound->expression))
            continue;
        copyBack.push_back(new IR::AssignmentStatement(mi->mce->srcInfo, arg->expression,
                                                       atCall(bound->expression, mi)));
    }
    return copyBack;
}

/// Notes the control-plane names that `renames` gives the copies of what
/// `callee` declares, made for the last instance of `chain`, in `names`.
/// Two copies of one declaration under one name (two instances under one
/// name, or a global name that no instance prefixes) are recorded for the
/// checks of the names to point at the two instances where their chains
/// part, and a global name that an instance's name gives, at that instance.
void noteCopyNames(const IR::Node* callee, const SymRenameMap& renames,
                   const std::vector<const IR::Declaration_Instance*>& chain, CopyNames& names) {
    forAllMatching<IR::Declaration>(callee, [&](const IR::Declaration* d) {
        if (!d->is<IR::P4Table>() && !d->is<IR::P4Action>() && !d->is<IR::P4ValueSet>() &&
            !d->is<IR::Declaration_Instance>())
            return;
        cstring extName = renames.getExtName(d);
        if (extName.startsWith(".") && !d->externalName().startsWith("."))
            for (auto it = chain.rbegin(); it != chain.rend(); ++it)
                if ((*it)->externalName().startsWith(".")) {
                    SharedInstanceNames::notePrefixed(d->srcInfo, extName, (*it)->srcInfo);
                    break;
                }
        auto [first, fresh] = names.emplace(extName, std::make_pair(chain, d));
        if (fresh) return;
        const auto& firstChain = first->second.first;
        size_t part = 0;
        while (part < chain.size() && part < firstChain.size() && chain[part] == firstChain[part])
            ++part;
        if (part == chain.size() || part == firstChain.size()) return;
        const Util::SourceInfo& at = first->second.second->srcInfo;
        if (at.getSources() != d->srcInfo.getSources() || !at.sameRange(d->srcInfo)) return;
        SharedInstanceNames::record(d->srcInfo, firstChain[part]->srcInfo, chain[part]->srcInfo,
                                    extName);
    });
}

// Two calls of one instance give a directionless parameter different
// values: each is quoted as the call wrote it, since by now a named
// constant or an expression has been folded into a value.
void differentSubstitutions(const IR::Parameter* param, const IR::Argument* arg,
                            const IR::Argument* bound) {
    error(ErrorType::ERR_INVALID,
          "%1%: non-directional parameters must be substitued with the same value in all "
          "invocations; two different substitutions are %2%%3% and %4%%5%",
          param, Util::writtenArgument(arg), arg->srcInfo, Util::writtenArgument(bound),
          bound->srcInfo);
}

}  // namespace

template <class T, class TT>
void GeneralInliner::inline_subst(T* caller, IR::IndexedVector<IR::Declaration> T::*locals,
                                  const TT* T::*type) {
    LOG3("Analyzing " << IR::dbp(caller));
    IR::IndexedVector<IR::Declaration> newLocals;
    auto* newType = (caller->*type)->clone();
    IR::Vector<IR::Annotation> annotations = newType->annotations;

    // Instances that other locals are given as constructor arguments.
    std::set<cstring> passedOn = passedOnInstances(caller->*locals);

    // The inlined locals stand where the instance stood: of the variables
    // and constants the caller declares, they can name only the locals
    // before it. One declared later, or among the statements (where it
    // stays when declarations were not moved to the front), is reached
    // through a copy, as an argument that differs between calls is.
    std::set<const IR::IDeclaration*> declaredWithin, declaredBefore;
    forAllMatching<IR::Declaration_Variable>(
        caller, [&](const IR::Declaration_Variable* decl) { declaredWithin.insert(decl); });
    forAllMatching<IR::Declaration_Constant>(
        caller, [&](const IR::Declaration_Constant* decl) { declaredWithin.insert(decl); });
    auto namesHidden = [&](const IR::Argument* argument) {
        bool hidden = false;
        forAllMatching<IR::PathExpression>(argument, [&](const IR::PathExpression* path) {
            const IR::IDeclaration* decl = refMap->getDeclaration(path->path, false);
            if (declaredWithin.count(decl) != 0 && declaredBefore.count(decl) == 0) hidden = true;
        });
        return hidden;
    };

    CopyNames copyNames;

    for (const IR::Declaration* local : caller->*locals) {
        INTERNAL_CHECK(local != nullptr, "Null a");
        const auto* instance = local->to<IR::Declaration_Instance>();
        auto found = instance == nullptr ? currentWork->calleeOfInstance.end()
                                         : currentWork->calleeOfInstance.find(instance);
        if (found == currentWork->calleeOfInstance.end()) {
            newLocals.push_back(local);
            declaredBefore.insert(local);
            continue;
        }

        // The calls of the instance; without one there is nothing to replace.
        auto [firstCall, allCallsEqual] = firstCallOf(*currentWork, instance);
        if (firstCall == nullptr) {
            LOG3(IR::dbp(instance) << " is never applied: not inlined");
            newLocals.push_back(local);
            continue;
        }
        // Every call of it is replaced by a copy: kept, the instance would
        // be copied into each caller of this one, a chain of them holding
        // every level's instances (with names that grow with the depth)
        // until unused declarations go.
        if (passedOn.count(instance->name.name)) newLocals.push_back(local);

        const auto* callee = found->second->template to<T>();
        INTERNAL_CHECK(callee != nullptr, "Null callee");
        auto* substs = new PerInstanceSubstitutions();
        currentWork->substitutionsOfInstance[instance] = substs;

        for (const IR::Annotation* annotation : callee->getAnnotations())
            propagateAnnotation(annotations, annotation, std::is_same_v<T, IR::P4Parser>);

        substs->parameterSubstitution.populate(callee->getConstructorParameters(),
                                               instance->arguments);
        if (const auto* specialized = instance->type->template to<IR::Type_Specialized>())
            substs->typeVariableSubstitution.setBindings(instance, callee->getTypeParameters(),
                                                         specialized->arguments);

        cstring prefix = instance->externalName();
        ComputeNewNames cnn(prefix, refMap, &substs->renames);
        callee->apply(cnn);
        noteCopyNames(callee, substs->renames, {instance}, copyNames);

        auto* mi = MethodInstance::resolve(firstCall->methodCall, refMap, typeMap);
        INTERNAL_CHECK(mi != nullptr, "Null mi");
        std::set<const IR::Parameter*> aliased;
        if (allCallsEqual) aliased = aliasedParameters(mi);
        // The parameters given a copy, with the copy's name.
        std::vector<std::pair<cstring, const IR::Parameter*>> copiedParameters;

        for (const IR::Parameter* param : callee->getApplyParameters()->parameters) {
            const IR::Argument* initializer = mi->substitution.lookupByName(param->name.name);
            if (param->direction == IR::Direction::None) {
                if (initializer != nullptr) substs->parameterSubstitution.add(param, initializer);
                continue;
            }
            bool needsTemp = !allCallsEqual || initializer == nullptr ||
                             namesHidden(initializer) || holdsCall(initializer, refMap, typeMap) ||
                             (param->direction == IR::Direction::InOut &&
                              isNextElement(initializer, typeMap));
            for (const auto* a : aliased)
                if (a->name.name == param->name.name) needsTemp = true;
            if (!needsTemp) {
                LOG3("Substituting callee parameter " << IR::dbp(param) << " with "
                                                      << IR::dbp(initializer));
                substs->parameterSubstitution.add(param, initializer);
                continue;
            }
            cstring newName = refMap->newName(param->name.name.string_view());
            // Messages about the copy name the parameter as written.
            auto* path = new IR::PathExpression(
                param->srcInfo, IR::Type_Unknown::get(),
                new IR::Path(param->srcInfo, IR::ID(newName, param->name.name)));
            substs->parameterSubstitution.add(param, new IR::Argument(path));
            LOG3("Replacing " << IR::dbp(param) << " with " << newName);
            copiedParameters.emplace_back(newName, param);
        }

        const T* renamed = substs->template rename<T>(refMap, callee);
        for (const auto& [newName, param] : copiedParameters) {
            // The type as the copy of the callee reads it: a type parameter
            // of a generic callee (one SpecializeAll left as it is) is what
            // the instance binds.
            const auto& parameters = renamed->getApplyParameters()->parameters;
            const auto* copied = parameters.template getDeclaration<IR::Parameter>(param->name.name);
            const IR::Type* type = copied != nullptr ? copied->type : param->type;
            newLocals.push_back(
                new IR::Declaration_Variable(IR::ID(newName, newName), param->annotations, type));
        }
        currentWork->spareCopyOfInstance[instance] = renamed;
        if constexpr (std::is_same_v<T, IR::P4Parser>) {
            if (const auto* work = list->expansionOf(callee)) {
                auto* level = new ParserLevel(callee, work, substs, prefix, callee->name.name);
                level->chain = {instance};
                currentWork->levelOfInstance[instance] = level;
                expandLocals(level, renamed, newLocals, annotations, copyNames);
                continue;
            }
        }
        const IR::IndexedVector<IR::Declaration>& calleeLocals = renamed->*locals;
        if constexpr (std::is_same_v<T, IR::P4Control>)
            copyOutBeforeActionExits(instance, callee, mi, substs, allCallsEqual, calleeLocals,
                                     newLocals);
        else
            for (const IR::Declaration* decl : calleeLocals) newLocals.push_back(decl);
    }
    caller->*locals = newLocals;
    newType->annotations = annotations;
    caller->*type = newType;
}

void GeneralInliner::copyOutBeforeActionExits(const IR::Declaration_Instance* instance,
                                              const IR::P4Control* callee,
                                              const MethodInstance* mi,
                                              const PerInstanceSubstitutions* substs,
                                              bool allCallsEqual,
                                              const IR::IndexedVector<IR::Declaration>& locals,
                                              IR::IndexedVector<IR::Declaration>& into) const {
    // What the calls copy back from the parameters' copies, in argument
    // order; every call copies the same when all calls are equal.
    IR::IndexedVector<IR::StatOrDecl> copyBack = copyBackOfCall(mi, substs);
    bool copies = !copyBack.empty();
    // An action declared outside the control is shared with other callers:
    // the copies cannot go back before its exit.
    if (copies)
        if (const auto* action = exitingOutsideAction(callee, refMap))
            error(ErrorType::ERR_UNSUPPORTED,
                  "%1%: an exit in action %2%, declared outside control %3%, would skip copying "
                  "back the arguments of this call",
                  mi->mce, action->externalName(), callee->externalName());
    Detail::CopyOutBeforeExits beforeExits(copyBack, true);
    std::vector<cstring> sharedExits;
    for (const IR::Declaration* decl : locals) {
        const auto* action = decl->to<IR::P4Action>();
        if (copies && action != nullptr) {
            // An exit in an action leaves the control too: the copies go
            // back first. The action is shared by the calls, so this holds
            // only where they all copy back the same.
            const auto* copied = action->apply(beforeExits)->to<IR::P4Action>();
            if (copied != action && !allCallsEqual) sharedExits.push_back(action->externalName());
            decl = copied;
        }
        into.push_back(decl);
    }
    // One message names them all: a second one at the instance would not be
    // shown.
    if (sharedExits.size() == 1)
        error(ErrorType::ERR_UNSUPPORTED,
              "%1%: an exit in action %2% of a control applied with different "
              "arguments is not supported",
              instance, sharedExits.front());
    else if (!sharedExits.empty())
        error(ErrorType::ERR_UNSUPPORTED,
              "%1%: exits in actions %2% of a control applied with different "
              "arguments are not supported",
              instance, cstring::join(sharedExits.begin(), sharedExits.end(), ", "));
}

template <class T>
const T* GeneralInliner::spareCopy(const IR::Declaration_Instance* instance,
                                   PerInstanceSubstitutions* substs, const T* callee) {
    auto spare = currentWork->spareCopyOfInstance.find(instance);
    if (spare == currentWork->spareCopyOfInstance.end())
        return substs->rename<T>(refMap, callee);
    const auto* copy = spare->second->to<T>();
    currentWork->spareCopyOfInstance.erase(spare);
    return copy;
}

const IR::Node* GeneralInliner::preorder(IR::P4Control* caller) {
    const auto* orig = getOriginal<IR::P4Control>();
    if (startCaller(orig)) {
        inline_subst(caller, &IR::P4Control::controlLocals, &IR::P4Control::type);
        visit(caller->body, "body");
        endCaller(orig, caller);
    }
    prune();
    return caller;
}

const IR::Node* GeneralInliner::preorder(IR::MethodCallStatement* statement) {
    if (currentWork == nullptr) return statement;
    const auto* orig = getOriginal<IR::MethodCallStatement>();
    auto it = currentWork->instanceOfCall.find(orig);
    if (it == currentWork->instanceOfCall.end()) return statement;
    LOG3("Inlining invocation " << IR::dbp(orig));
    const auto* instance = it->second;
    INTERNAL_CHECK(instance != nullptr, "Null decl");
    const auto* callee = currentWork->calleeOfInstance.at(instance)->to<IR::P4Control>();
    if (callee == nullptr) return statement;
    auto found = currentWork->substitutionsOfInstance.find(instance);
    if (found == currentWork->substitutionsOfInstance.end()) return statement;

    IR::IndexedVector<IR::StatOrDecl> body;
    auto* substs = new PerInstanceSubstitutions(*found->second);
    auto* mi = MethodInstance::resolve(orig->methodCall, refMap, typeMap);
    INTERNAL_CHECK(mi != nullptr, "Null mi");

    for (const IR::Parameter* param : mi->substitution.getParametersInArgumentOrder()) {
        LOG3("Looking for " << IR::dbp(param));
        const IR::Argument* bound = substs->parameterSubstitution.lookupByName(param->name.name);
        const IR::Argument* arg = mi->substitution.lookupByName(param->name.name);
        if (bound == nullptr || arg == nullptr) continue;
        if (param->direction == IR::Direction::In || param->direction == IR::Direction::InOut) {
            if (!bound->expression->equiv(*arg->expression))
                body.push_back(new IR::AssignmentStatement(
                    mi->mce->srcInfo, atCall(bound->expression, mi), arg->expression));
        } else if (param->direction == IR::Direction::Out) {
            generateResets(refMap, typeMap, resetType(typeMap, param, arg), bound->expression,
                           body);
        } else if (!arg->expression->equiv(*bound->expression)) {
            // The value decides, not how it was passed: a call completed
            // with default values names all its arguments.
            differentSubstitutions(param, arg, bound);
        }
    }

    IR::IndexedVector<IR::StatOrDecl> copyBack = copyBackOfCall(mi, substs);

    // An exit in the body leaves the callee too: what it wrote to its
    // parameters' copies goes back first.
    const auto* renamed = spareCopy<IR::P4Control>(instance, substs, callee);
    Detail::CopyOutBeforeExits beforeExits(copyBack);
    for (const auto* component : renamed->body->components) {
        component = freshStatements(component);
        if (!copyBack.empty()) component = component->apply(beforeExits)->to<IR::StatOrDecl>();
        body.push_back(component);
    }
    for (const auto* component : copyBack) body.push_back(component);

    auto* result = new IR::BlockStatement(
        statement->srcInfo, IR::Annotations::withoutNameAnnotation(renamed->type->annotations),
        body);
    LOG3("Replacing " << IR::dbp(orig) << " with " << IR::dbp(result));
    prune();
    return result;
}

const IR::Node* GeneralInliner::preorder(IR::P4Parser* caller) {
    const auto* orig = getOriginal<IR::P4Parser>();
    if (startCaller(orig)) {
        inline_subst(caller, &IR::P4Parser::parserLocals, &IR::P4Parser::type);
        stateLocals.clear();
        caller->states.visit_children(*this, "states");
        for (const auto* decl : stateLocals) caller->parserLocals.push_back(decl);
        stateLocals.clear();
        endCaller(orig, caller);
    }
    prune();
    return caller;
}

void GeneralInliner::parserCallEntry(
    const IR::P4Parser* callee, const MethodInstance* mi, const ParameterSubstitution& decided,
    const ParameterSubstitution& bound,
    const std::function<const IR::Expression*(const IR::Expression*)>& place,
    IR::IndexedVector<IR::StatOrDecl>& current) {
    for (const IR::Parameter* param : callee->getApplyParameters()->parameters) {
        const IR::Argument* arg = mi->substitution.lookupByName(param->name.name);
        LOG3("Looking for " << IR::dbp(param));
        const IR::Argument* given = decided.lookupByName(param->name.name);
        if (param->direction == IR::Direction::None) {
            INTERNAL_CHECK(given != nullptr, "Null prev");
            // The value decides, not whether it was passed by name.
            if (arg != nullptr && !arg->expression->equiv(*given->expression))
                differentSubstitutions(param, arg, given);
            continue;
        }
        if (arg == nullptr || given == nullptr) continue;
        const IR::Argument* copy = bound.lookupByName(param->name.name);
        if (param->direction == IR::Direction::Out) {
            generateResets(refMap, typeMap, resetType(typeMap, param, arg), copy->expression,
                           current);
        } else if (!given->expression->equiv(*arg->expression)) {
            current.push_back(new IR::AssignmentStatement(copy->expression, place(arg->expression)));
        }
    }
}

void GeneralInliner::parserCallExit(
    const IR::P4Parser* callee, const MethodInstance* mi, const ParameterSubstitution& decided,
    const ParameterSubstitution& bound,
    const std::function<const IR::Expression*(const IR::Expression*)>& place,
    IR::IndexedVector<IR::StatOrDecl>& current) const {
    for (const IR::Parameter* param : callee->getApplyParameters()->parameters) {
        if (param->direction != IR::Direction::Out && param->direction != IR::Direction::InOut)
            continue;
        const IR::Argument* arg = mi->substitution.lookupByName(param->name.name);
        const IR::Argument* given = decided.lookupByName(param->name.name);
        if (arg == nullptr || given == nullptr) continue;
        if (arg->expression->equiv(*given->expression)) continue;
        const IR::Argument* copy = bound.lookupByName(param->name.name);
        current.push_back(new IR::AssignmentStatement(
            place(arg->expression), static_cast<const IR::Expression*>(copy->expression->clone())));
    }
}

bool GeneralInliner::hoistStateLocal(const IR::StatOrDecl* component,
                                     IR::IndexedVector<IR::StatOrDecl>& current) {
    if (component->is<IR::Declaration_Constant>()) {
        stateLocals.push_back(component->to<IR::Declaration>());
        return true;
    }
    const auto* variable = component->to<IR::Declaration_Variable>();
    if (variable == nullptr) return false;
    if (variable->initializer == nullptr) {
        stateLocals.push_back(variable);
        return true;
    }
    // The initializer stays where it was, an assignment.
    stateLocals.push_back(new IR::Declaration_Variable(variable->srcInfo, variable->name,
                                                       variable->annotations, variable->type));
    current.push_back(new IR::AssignmentStatement(
        variable->srcInfo, new IR::PathExpression(variable->name), variable->initializer));
    return true;
}

const IR::Node* GeneralInliner::preorder(IR::ParserState* state) {
    LOG3("Visiting state " << IR::dbp(state));
    auto* states = new IR::IndexedVector<IR::ParserState>();
    IR::IndexedVector<IR::StatOrDecl> current;
    IR::ID name = state->name;
    const IR::PathExpression* target = state->selectExpression == nullptr
                                           ? nullptr
                                           : state->selectExpression->to<IR::PathExpression>();

    // Split at a call, the state's pieces are states of their own: what it
    // declares among its statements (where declarations were not moved to
    // the parser's locals) is declared by the parser instead, to be seen
    // from the pieces after the call.
    bool splits = false;
    for (const auto* component : state->components) {
        const auto* call = component->to<IR::MethodCallStatement>();
        auto entry = call == nullptr ? currentWork->instanceOfCall.end()
                                     : currentWork->instanceOfCall.find(call);
        if (entry != currentWork->instanceOfCall.end() &&
            currentWork->calleeOfInstance.at(entry->second)->is<IR::P4Parser>() &&
            currentWork->substitutionsOfInstance.count(entry->second) != 0)
            splits = true;
    }

    for (size_t index = 0; index < state->components.size(); index++) {
        const IR::StatOrDecl* component = state->components[index];
        INTERNAL_CHECK(component != nullptr, "Null a");
        if (splits && hoistStateLocal(component, current)) continue;
        const auto* call = component->to<IR::MethodCallStatement>();
        auto entry = call == nullptr ? currentWork->instanceOfCall.end()
                                     : currentWork->instanceOfCall.find(call);
        if (entry == currentWork->instanceOfCall.end()) {
            current.push_back(component);
            continue;
        }
        LOG3("Inlining invocation " << IR::dbp(call));
        const auto* instance = entry->second;
        INTERNAL_CHECK(instance != nullptr, "Null decl");
        const auto* callee = currentWork->calleeOfInstance.at(instance)->to<IR::P4Parser>();
        auto found = currentWork->substitutionsOfInstance.find(instance);
        if (callee == nullptr || found == currentWork->substitutionsOfInstance.end()) {
            current.push_back(component);
            continue;
        }
        auto* substs = new PerInstanceSubstitutions(*found->second);
        auto* mi = MethodInstance::resolve(call->methodCall, refMap, typeMap);
        INTERNAL_CHECK(mi != nullptr, "Null mi");

        auto asWritten = [](const IR::Expression* e) { return e; };
        parserCallEntry(callee, mi, substs->parameterSubstitution, substs->parameterSubstitution,
                        asWritten, current);

        bool reusable =
            reuseParserStates && index + 1 == state->components.size() && target != nullptr;
        if (reusable) {
            auto saved = currentWork->stateOfInvocation.find({call, target});
            if (saved != currentWork->stateOfInvocation.end()) {
                auto* piece = new IR::ParserState(state->srcInfo, name, state->annotations,
                                                  current, new IR::PathExpression(saved->second));
                states->push_back(piece);
                LOG3("Reusing inlined state: " << saved->second.name << " in new state: "
                                               << IR::dbp(piece));
                LOG3("Replacing " << IR::dbp(state) << " with " << states->size() << " states");
                prune();
                return states;
            }
        }

        const auto* renamed = spareCopy<IR::P4Parser>(instance, substs, callee);
        cstring next = refMap->newName(state->name.name.string_view());
        IR::ID startId;
        IR::IndexedVector<IR::ParserState> copied;
        auto level = currentWork->levelOfInstance.find(instance);
        if (level != currentWork->levelOfInstance.end()) {
            startId = expandStates(level->second, renamed, next, copied);
        } else {
            std::map<cstring, cstring> newStateNames;
            ComputeNewStateNames cnsn(refMap, renamed->name.name, next, &newStateNames);
            renamed->apply(cnsn);
            RenameStates rs(&newStateNames);
            const auto* copy = renamed->apply(rs);
            auto start = newStateNames.find(IR::ParserState::start);
            if (start == newStateNames.end() || start->second.isNullOrEmpty())
                INTERNAL_BUG("Identifier with no name");
            startId = IR::ID(start->second, IR::ParserState::start);
            for (const auto* s : copy->states) {
                if (s->name.name == IR::ParserState::accept ||
                    s->name.name == IR::ParserState::reject)
                    continue;
                copied.push_back(s);
            }
        }
        states->push_back(new IR::ParserState(state->srcInfo, name, state->annotations, current,
                                              new IR::PathExpression(startId)));
        for (const auto* s : copied) states->push_back(s);
        if (reusable) {
            auto [saved, added] = currentWork->stateOfInvocation.emplace(
                InlineSummary::PerCaller::key_t{call, target}, startId);
            LOG3("Saving new start state ID: " << startId.name << " for call: " << IR::dbp(call)
                                               << " (" << call << ") and transition: "
                                               << IR::dbp(target));
            if (!added && saved->second.name != startId.name)
                INTERNAL_BUG("State: %1% already saved, can not save: %2%!", saved->second,
                             startId);
        }
        current = IR::IndexedVector<IR::StatOrDecl>();
        name = IR::ID(next, state->name.name);

        parserCallExit(callee, mi, substs->parameterSubstitution, substs->parameterSubstitution,
                       asWritten, current);
    }

    prune();
    if (states->empty()) return state;
    states->push_back(new IR::ParserState(state->srcInfo, name, state->annotations, current,
                                          state->selectExpression));
    LOG3("Replacing with " << states->size() << " states");
    return states;
}

// ---- Parsers inlined with their instances

namespace {

/// The names of all paths in what it walks.
class CollectPathNames : public Inspector {
    std::set<cstring>& names;

 public:
    explicit CollectPathNames(std::set<cstring>& names) : names(names) {
        setName("CollectPathNames");
    }
    bool preorder(const IR::Path* path) override {
        names.insert(path->name.name);
        return false;
    }
};

}  // namespace

const IR::Node* GeneralInliner::finishRun(const IR::Node* program) {
    // Without a batch the inliner was never given the list.
    if (list == nullptr) return program;
    std::vector<const IR::IContainer*> expanded = list->takeExpanded();
    const auto* p4program = program->to<IR::P4Program>();
    if (expanded.empty() || p4program == nullptr || errorCount() > 0) return program;
    // The parsers whose copies received their instances still hold them, so
    // the removal of unused declarations would find a chain of them unused
    // one level per round. Those that nothing else names go now; a name is
    // enough to keep one, and what a kept one names is kept too.
    std::map<cstring, const IR::Node*> unused;
    for (const auto* parser : expanded) unused.emplace(parser->getName().name, parser->getNode());
    std::set<cstring> names;
    CollectPathNames collect(names);
    for (const auto* object : p4program->objects) {
        const auto* decl = object->to<IR::IDeclaration>();
        auto it = decl == nullptr ? unused.end() : unused.find(decl->getName().name);
        if (it == unused.end() || it->second != object) object->apply(collect);
    }
    for (bool more = true; more;) {
        more = false;
        for (auto it = unused.begin(); it != unused.end();) {
            if (!names.count(it->first)) {
                ++it;
                continue;
            }
            it->second->apply(collect);
            it = unused.erase(it);
            more = true;
        }
    }
    if (unused.empty()) return program;
    std::set<const IR::Node*> removed;
    for (const auto& entry : unused) removed.insert(entry.second);
    auto* result = p4program->clone();
    result->objects.clear();
    for (const auto* object : p4program->objects)
        if (!removed.count(object)) result->objects.push_back(object);
    return result;
}

const IR::Node* GeneralInliner::substitute(const ParserLevel* level, const IR::Node* node) const {
    Substitutions rename(refMap, &level->substs->parameterSubstitution,
                         &level->substs->typeVariableSubstitution, &level->substs->renames);
    const IR::Node* result = node->apply(rename);
    INTERNAL_CHECK(result != nullptr, "Null substitution");
    return result;
}

void GeneralInliner::expandLocals(ParserLevel* level, const IR::P4Parser* renamed,
                                  IR::IndexedVector<IR::Declaration>& locals,
                                  IR::Vector<IR::Annotation>& annotations,
                                  CopyNames& copyNames) {
    const auto& declared = level->parser->parserLocals;
    if (declared.size() != renamed->parserLocals.size())
        INTERNAL_BUG("%1%: a copy with other locals", level->parser);
    std::set<cstring> passedOn = passedOnInstances(declared);

    for (size_t i = 0; i < declared.size(); ++i) {
        const auto* instance = declared[i]->to<IR::Declaration_Instance>();
        auto found = instance == nullptr ? level->work->calleeOfInstance.end()
                                         : level->work->calleeOfInstance.find(instance);
        if (found == level->work->calleeOfInstance.end()) {
            locals.push_back(renamed->parserLocals[i]);
            continue;
        }
        auto [firstCall, allCallsEqual] = firstCallOf(*level->work, instance);
        if (firstCall == nullptr) {
            locals.push_back(renamed->parserLocals[i]);
            continue;
        }
        if (passedOn.count(instance->name.name)) locals.push_back(renamed->parserLocals[i]);

        const auto* callee = found->second->to<IR::P4Parser>();
        INTERNAL_CHECK(callee != nullptr, "Null callee");
        for (const IR::Annotation* annotation : callee->getAnnotations())
            propagateAnnotation(annotations, annotation, true);

        auto* substs = new PerInstanceSubstitutions();
        const auto* arguments =
            substitute(level, instance->arguments)->to<IR::Vector<IR::Argument>>();
        substs->parameterSubstitution.populate(callee->getConstructorParameters(), arguments);
        if (const auto* specialized = instance->type->to<IR::Type_Specialized>())
            substs->typeVariableSubstitution.setBindings(
                instance, callee->getTypeParameters(),
                substitute(level, specialized->arguments)->to<IR::Vector<IR::Type>>());
        cstring prefix = underPrefix(level->prefix, instance->externalName());
        ComputeNewNames cnn(prefix, refMap, &substs->renames);
        callee->apply(cnn);
        auto* child = new ParserLevel(callee, list->expansionOf(callee), substs, prefix,
                                      level->statePrefix.string() + "_" +
                                          callee->name.name.string());
        child->chain = level->chain;
        child->chain.push_back(instance);
        noteCopyNames(callee, substs->renames, child->chain, copyNames);

        auto* mi = MethodInstance::resolve(firstCall->methodCall, refMap, typeMap);
        INTERNAL_CHECK(mi != nullptr, "Null mi");
        std::set<const IR::Parameter*> aliased;
        if (allCallsEqual) aliased = aliasedParameters(mi);
        for (const IR::Parameter* param : callee->getApplyParameters()->parameters) {
            const IR::Argument* initializer = mi->substitution.lookupByName(param->name.name);
            bool needsTemp = param->direction != IR::Direction::None &&
                             (!allCallsEqual || initializer == nullptr);
            for (const auto* a : aliased)
                if (a->name.name == param->name.name) needsTemp = true;
            if (!needsTemp) {
                if (initializer == nullptr) continue;
                child->local.add(param, initializer);
                substs->parameterSubstitution.add(
                    param, substitute(level, initializer)->to<IR::Argument>());
                continue;
            }
            // The temporary the parser would declare, renamed as its locals are.
            cstring name = refMap->newName(param->name.name.string_view());
            child->local.add(param, new IR::Argument(new IR::PathExpression(
                                        param->srcInfo, IR::Type_Unknown::get(),
                                        new IR::Path(param->srcInfo, IR::ID(name, name)))));
            auto* temp = new IR::Declaration_Variable(IR::ID(name, name), param->annotations,
                                                      param->type);
            cstring extName = underPrefix(level->prefix, temp->externalName());
            cstring newName = freshFor(refMap, extName);
            temp->name = IR::ID(newName, newName);
            IR::Annotations::addOrReplace(temp->annotations, IR::Annotation::nameAnnotation,
                                          new IR::StringLiteral(extName));
            locals.push_back(temp);
            substs->parameterSubstitution.add(
                param, new IR::Argument(new IR::PathExpression(
                           param->srcInfo, IR::Type_Unknown::get(),
                           new IR::Path(param->srcInfo, IR::ID(newName, name)))));
        }

        const auto* copy = substs->rename<IR::P4Parser>(refMap, callee);
        level->children[instance] = child;
        level->spareCopies[instance] = copy;
        if (child->work != nullptr) {
            expandLocals(child, copy, locals, annotations, copyNames);
        } else {
            for (const IR::Declaration* decl : copy->parserLocals) locals.push_back(decl);
        }
    }
}

IR::ID GeneralInliner::expandStates(ParserLevel* level, const IR::P4Parser* renamed, cstring next,
                                    IR::IndexedVector<IR::ParserState>& states) {
    std::map<cstring, cstring> newStateNames;
    ComputeNewStateNames cnsn(refMap, level->statePrefix, next, &newStateNames);
    renamed->apply(cnsn);
    RenameStates rs(&newStateNames);
    const auto* copy = renamed->apply(rs)->to<IR::P4Parser>();
    INTERNAL_CHECK(copy != nullptr, "Null copy");
    auto start = newStateNames.find(IR::ParserState::start);
    if (start == newStateNames.end() || start->second.isNullOrEmpty())
        INTERNAL_BUG("Identifier with no name");
    const auto& declared = level->parser->states;
    if (declared.size() != copy->states.size())
        INTERNAL_BUG("%1%: a copy with other states", level->parser);
    // Each copy of the parser reuses the states of its own copies only.
    InlineSummary::PerCaller::StateMap reused;
    for (size_t i = 0; i < declared.size(); ++i) {
        const auto* s = copy->states[i];
        if (s->name.name == IR::ParserState::accept || s->name.name == IR::ParserState::reject)
            continue;
        if (level->work == nullptr)
            states.push_back(s);
        else
            splitState(level, declared[i], s, reused, states);
    }
    return IR::ID(start->second, IR::ParserState::start);
}

void GeneralInliner::splitState(ParserLevel* level, const IR::ParserState* declared,
                                const IR::ParserState* copy,
                                InlineSummary::PerCaller::StateMap& reused,
                                IR::IndexedVector<IR::ParserState>& states) {
    IR::IndexedVector<IR::StatOrDecl> current;
    IR::ID name = copy->name;
    const IR::PathExpression* target = declared->selectExpression == nullptr
                                           ? nullptr
                                           : declared->selectExpression->to<IR::PathExpression>();
    bool split = false;
    auto childOf = [&](const IR::StatOrDecl* component) {
        const auto* call = component->to<IR::MethodCallStatement>();
        auto entry = call == nullptr ? level->work->instanceOfCall.end()
                                     : level->work->instanceOfCall.find(call);
        return entry == level->work->instanceOfCall.end() ? level->children.end()
                                                          : level->children.find(entry->second);
    };
    // As in a state of the caller's own: split, the state's declarations
    // become the parser's.
    bool splits = false;
    for (const auto* component : declared->components)
        if (childOf(component) != level->children.end()) splits = true;
    for (size_t index = 0; index < declared->components.size(); index++) {
        const auto* call = declared->components[index]->to<IR::MethodCallStatement>();
        auto child = childOf(declared->components[index]);
        if (child == level->children.end()) {
            if (!splits || !hoistStateLocal(copy->components[index], current))
                current.push_back(copy->components[index]);
            continue;
        }
        LOG3("Inlining invocation " << IR::dbp(call) << " of a copy");
        const ParserLevel* sub = child->second;
        const IR::P4Parser* callee = sub->parser;
        auto* mi = MethodInstance::resolve(call->methodCall, refMap, typeMap);
        INTERNAL_CHECK(mi != nullptr, "Null mi");

        // Decided as in the parser; written as the caller reads it.
        auto asRead = [this, level](const IR::Expression* e) {
            return substitute(level, e)->to<IR::Expression>();
        };
        parserCallEntry(callee, mi, sub->local, sub->substs->parameterSubstitution, asRead,
                        current);

        bool reusable =
            reuseParserStates && index + 1 == declared->components.size() && target != nullptr;
        if (reusable) {
            auto saved = reused.find({call, target});
            if (saved != reused.end()) {
                states.push_back(new IR::ParserState(copy->srcInfo, name, copy->annotations,
                                                     current,
                                                     new IR::PathExpression(saved->second)));
                return;
            }
        }

        const IR::P4Parser* renamed;
        auto spare = level->spareCopies.find(child->first);
        if (spare != level->spareCopies.end()) {
            renamed = spare->second;
            level->spareCopies.erase(spare);
        } else {
            renamed = sub->substs->rename<IR::P4Parser>(refMap, callee);
        }
        cstring next = refMap->newName(level->statePrefix.string() + "_" +
                                       declared->name.name.string());
        IR::IndexedVector<IR::ParserState> copied;
        IR::ID startId = expandStates(child->second, renamed, next, copied);
        states.push_back(new IR::ParserState(copy->srcInfo, name, copy->annotations, current,
                                             new IR::PathExpression(startId)));
        for (const auto* s : copied) states.push_back(s);
        if (reusable) reused.emplace(InlineSummary::PerCaller::key_t{call, target}, startId);
        current = IR::IndexedVector<IR::StatOrDecl>();
        name = IR::ID(next, declared->name.name);
        split = true;

        parserCallExit(callee, mi, sub->local, sub->substs->parameterSubstitution, asRead,
                       current);
    }
    if (!split) {
        states.push_back(copy);
        return;
    }
    states.push_back(new IR::ParserState(copy->srcInfo, name, copy->annotations, current,
                                         copy->selectExpression));
}

// ---- The pass lists

InlinePass::InlinePass(ReferenceMap* refMap, TypeMap* typeMap, EvaluatorPass* evaluator,
                       const RemoveUnusedPolicy& policy, bool reuseParserStates)
    : instanceList(true) {
    addPasses({
        new TypeChecking(refMap, typeMap),
        new DiscoverInlining(&instanceList, refMap, typeMap, evaluator),
        new InlineDriver<InlineList, InlineSummary>(&instanceList,
                                                    new GeneralInliner(refMap, reuseParserStates)),
        new RemoveAllUnusedDeclarations(policy),
    });
    setName("InlinePass");
}

Inline::Inline(TypeMap* typeMap, const RemoveUnusedPolicy& policy, bool reuseParserStates,
               EvaluatorPass* evaluator) {
    // Outside a compilation (unit tests) there are no options: P4_16.
    refMap.setIsV1(QZMContext::inputIsP4_14());
    SharedInstanceNames::clear();
    if (evaluator == nullptr) evaluator = new EvaluatorPass(&refMap, typeMap);
    addPasses({
        evaluator,
        new PassRepeated({
            new InlinePass(&refMap, typeMap, evaluator, policy, reuseParserStates),
            evaluator,
        }),
    });
    setName("Inline");
}

}  // namespace P4
