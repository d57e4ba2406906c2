// Language rules carried by IR member functions: parser name clashes, the
// value maps of evaluated blocks, the program's main package and appending
// to blocks.

#include <vector>

#include "ir/ir.h"
#include "lib/enumerator.h"
#include "lib/error.h"
#include "lib/exceptions.h"
#include "lib/log.h"

namespace P4::IR {

// Compares states with parser locals only, by current name; two states of one name are not looked
// for here. The loop goes on after an error, so each clashing state is reported.
void P4Parser::checkDuplicates() const {
    for (const ParserState* state : states) {
        if (const IDeclaration* local = parserLocals.getDeclaration(state->name.name))
            error(ErrorType::ERR_DUPLICATE, "State %1% has same name as %2%", state,
                  local->getNode());
    }
}

// Builds a new method type and result struct on each call, so two calls give distinct nodes.
// Returns null, after reporting an error, when the table has no usable actions property; callers
// must allow for that.
const Type_Method* P4Table::getApplyMethodType() const {
    const IDeclaration* decl =
        properties->properties.getDeclaration(TableProperties::actionsPropertyName);
    const Property* actions = decl ? decl->to<Property>() : nullptr;
    if (actions == nullptr) {
        error(ErrorType::ERR_INVALID, "%1%: table does not contain a list of actions", this);
        return nullptr;
    }
    // A missing property is the user's error, but one with the wrong kind of value is treated as
    // an internal one.
    const auto* list = actions->value->to<ActionList>();
    if (list == nullptr)
        INTERNAL_BUG("Action property is not an IR::ActionList, but %1%", actions);
    // apply() yields hit, miss and the action that ran.
    IndexedVector<StructField> fields;
    fields.push_back(new StructField(Type_Table::hit, Type_Boolean::get()));
    fields.push_back(new StructField(Type_Table::miss, Type_Boolean::get()));
    fields.push_back(new StructField(Type_Table::action_run, new Type_ActionEnum(list)));
    const auto* result = new Type_Struct(name, fields);
    return new Type_Method(new TypeParameters(), result, new ParameterList(), name.name);
}

void Block::setValue(const Node* node, const CompileTimeValue* value) {
    INTERNAL_CHECK_NULL(node);
    auto it = constantValue.find(node);
    if (it == constantValue.end()) {
        // A null value is stored like any other and counts as set.
        constantValue.emplace(node, value);
        return;
    }
    // A node evaluated twice must come out the same; the first value stays.
    const CompileTimeValue* stored = it->second;
    // Two nulls agree, while null against a real value does not; the null tests also guard the
    // call to equiv.
    bool same = value == stored || (value != nullptr && stored != nullptr && value->equiv(*stored));
    if (!same)
        INTERNAL_BUG("%1% already set in %2% to %3%, not %4%", node, this,
                     value ? value->getNode() : nullptr, stored ? stored->getNode() : nullptr);
}

const CompileTimeValue* Block::getValue(const Node* node) const {
    INTERNAL_CHECK_NULL(node);
    auto it = constantValue.find(node);
    // A node that was never set is an internal error, whereas one set to null returns null.
    // Callers therefore have to test the result.
    if (it == constantValue.end()) INTERNAL_BUG("%1%: No such node %2%", this, node);
    return it->second;
}

// Pairs arguments with constructor parameters by position. Once the arguments run out, each
// remaining parameter must carry the optional annotation; it gets no entry at all, so getValue on
// it fails.
void InstantiatedBlock::instantiate(std::vector<const CompileTimeValue*>* args) {
    INTERNAL_CHECK_NULL(args);
    auto arg = args->begin();
    for (const Parameter* param : getConstructorParameters()->parameters) {
        if (arg != args->end()) {
            const CompileTimeValue* value = *arg;
            LOG1("Set " << param << " to " << (value ? value->getNode() : nullptr) << " in "
                        << id);
            setValue(param, value);
            ++arg;
            continue;
        }
        bool optional = false;
        for (const Annotation* a : param->annotations)
            if (a->name.name == Annotation::optionalAnnotation) optional = true;
        if (!optional) INTERNAL_BUG("Missing nonoptional arg %s", param);
    }
}

// Null means either that no parameter has this name or that its stored value is null. An optional
// parameter left without an argument ends in the internal error of getValue instead.
const CompileTimeValue* InstantiatedBlock::findParameterValue(cstring name) const {
    const IDeclaration* decl = getConstructorParameters()->getDeclByName(name);
    const Parameter* param = decl ? decl->to<Parameter>() : nullptr;
    if (param == nullptr) return nullptr;
    return getValue(param);
}

const CompileTimeValue* InstantiatedBlock::getParameterValue(cstring name) const {
    const IDeclaration* decl = getConstructorParameters()->getDeclByName(name);
    const Parameter* param = decl ? decl->to<Parameter>() : nullptr;
    // Unlike findParameterValue, this treats an unknown name as an internal error, so it suits
    // names the caller knows to exist.
    if (param == nullptr) INTERNAL_BUG("No parameter named %1%", name);
    return getValue(param);
}

// Returns null whenever there is no single usable main package. Finding none is only a warning;
// several, or one of the wrong kind, is an error.
const PackageBlock* ToplevelBlock::getMain() const {
    const P4Program* program = getProgram();
    std::vector<const IDeclaration*> mains;
    if (program != nullptr) {
        auto* decls = program->getDeclsByName(P4Program::main);
        while (decls->moveNext()) mains.push_back(decls->getCurrent());
    }
    if (mains.empty()) {
        warning(ErrorType::WARN_MISSING, "Program does not contain a `%s' module",
                P4Program::main);
        return nullptr;
    }
    if (mains.size() > 1) {
        // One kind of placeholder throughout: a format that mixes "%s" with
        // "%1%" cannot be formatted.
        error(ErrorType::ERR_DUPLICATE, "Program has multiple `%1%' instances: %2%, %3%",
              P4Program::main, mains[0]->getNode(), mains[1]->getNode());
        return nullptr;
    }
    // The name may belong to some other declaration, such as a control, which can't serve as the
    // package.
    const auto* instance = mains[0]->to<Declaration_Instance>();
    if (instance == nullptr) {
        error(ErrorType::ERR_INVALID, "%1%: must be a package declaration", mains[0]->getNode());
        return nullptr;
    }
    // The instance must already have an entry in this block, even a null one, or getValue fails. A
    // null entry gives a null result without a message.
    const CompileTimeValue* value = getValue(instance);
    if (value == nullptr) return nullptr;
    const auto* package = value->to<PackageBlock>();
    if (package == nullptr) {
        error(ErrorType::ERR_EXPECTED, "%1%: expected package declaration", value->getNode());
        return nullptr;
    }
    return package;
}

void BlockStatement::append(const StatOrDecl* stmt) {
    // Widens the block's position to cover the new statement. The first positioned statement
    // supplies the starting range, and unpositioned ones leave it alone.
    if (stmt->srcInfo.isValid()) {
        if (!srcInfo.isValid())
            srcInfo = stmt->srcInfo;
        else
            srcInfo = srcInfo + stmt->srcInfo;
    }
    if (const auto* inner = stmt->to<BlockStatement>()) {
        // A nested block dissolves only when this block already carries its
        // annotations; else they would be lost.
        bool matched = true;
        // A block without annotations always matches. Otherwise each of its annotations needs an
        // equivalent here, and the first one of the same name decides; extra annotations on this
        // block do no harm.
        for (const Annotation* a : inner->annotations) {
            const Annotation* mine = nullptr;
            for (const Annotation* b : annotations)
                if (b->name.name == a->name.name) {
                    mine = b;
                    break;
                }
            if (mine == nullptr || !mine->equiv(*a)) {
                matched = false;
                break;
            }
        }
        if (matched) {
            // Components are added directly, not through append, so only one level dissolves: a
            // block inside `inner` stays a block.
            for (const StatOrDecl* component : inner->components) components.push_back(component);
            return;
        }
    }
    // Plain statements arrive here, as do blocks whose annotations did not match, which stay
    // nested.
    components.push_back(stmt);
}

}  // namespace P4::IR
