/*
 * Writes inferred type arguments into method calls, constructor calls and instance declarations
 * that the program left without them. The pass list at the end runs type inference first, which
 * fills the type map with node types and variable bindings; the transform then reads both. Its
 * handlers hand a generic type to boundArguments, which asks getVarValue for the value of each
 * type parameter. A value that cannot be written as a P4 type yields null, and the handler then
 * leaves its node unspecialized. The small inspectors in the unnamed namespace test bindings and
 * choose where errors are reported.
 */
#include "frontends/p4/typeChecking/bindVariables.h"

#include "frontends/p4/typeChecking/typeChecker.h"
#include "ir/dbprint.h"
#include "lib/error.h"
#include "lib/exceptions.h"
#include "lib/log.h"
#include "lib/written_text.h"

namespace P4 {

namespace {

// Finds Type_InfInt at any depth of a type, so a tuple with one untyped integer component counts
// as much as a bare one.
class HasInfInt : public Inspector {
 public:
    bool found = false;
    bool preorder(const IR::Annotation*) override { return false; }
    void postorder(const IR::Type_InfInt*) override { found = true; }
    // Only the element type is visited: the size is a number of its own and must not make the
    // array look as if its elements had no width.
    bool preorder(const IR::Type_Array* array) override {
        visit(array->elementType, "elementType");
        return false;
    }
};

/// Whether a constant in an expression stands outside the expression's own
/// text: a named constant's value, placed at its declaration.
class HoldsNamedConstant : public Inspector {
    // The span of the whole expression, against which the position of each constant is compared.
    Util::SourceInfo range;

 public:
    bool found = false;
    explicit HoldsNamedConstant(const Util::SourceInfo& range) : range(range) {}
    // Constants inside types, such as the width in a cast, are not operands and are skipped.
    bool preorder(const IR::Type*) override { return false; }
    void postorder(const IR::Constant* constant) override {
        const auto& at = constant->srcInfo;
        // Positions are comparable only within the same sources. With a range of columns 10 to 20,
        // a constant at 12 to 13 is inside, while one at 30 to 31 is outside because 30 >= 20.
        // Touching an end of the range counts as outside.
        if (at.isValid() && at.getSources() == range.getSources() &&
            (at.getEnd() <= range.getStart() || at.getStart() >= range.getEnd()))
            found = true;
    }
};

// Walks the code at the error position and reports expressions whose recorded type is still
// Type_InfInt, children before parents.
class ErrorOnInfInt : public Inspector {
    const TypeMap* typeMap;

 public:
    explicit ErrorOnInfInt(const TypeMap* typeMap) : typeMap(typeMap) {}
    void postorder(const IR::Expression* expression) override {
        const IR::Type* type = typeMap->getType(expression, false);
        if (type == nullptr || !type->is<IR::Type_InfInt>()) return;
        // A literal cast to a width (for a comparison, or a method's
        // parameter) has the width the program gave it.
        const auto* parent = getContext();
        if (parent != nullptr && parent->node != nullptr)
            if (const auto* cast = parent->node->to<IR::Cast>()) {
                // In (bit<8>)5 the literal has type Type_InfInt but the cast has bit<8>, so the 5
                // is not reported. A cast that itself yields Type_InfInt excuses nothing.
                const IR::Type* to = typeMap->getType(cast, false);
                if (to != nullptr && !to->is<IR::Type_InfInt>()) return;
            }
        // A named constant's value stands at its declaration: it is
        // reported at the argument that names it.
        Util::SourceInfo written;
        const auto* argument = parent != nullptr && parent->node != nullptr
                                   ? parent->node->to<IR::Argument>()
                                   : nullptr;
        // The lookup is made only for an expression that is directly the value of an argument;
        // elsewhere `written` stays invalid.
        if (argument != nullptr)
            written = Util::writtenConstantName(expression->srcInfo, argument->srcInfo,
                                                argument->srcInfo);
        // An expression holding one is quoted as written, not with the value.
        if (!written.isValid() && !expression->is<IR::Constant>() &&
            expression->srcInfo.isValid()) {
            // For N + 1 with N declared earlier in the same source, the value of N lies outside
            // the span of the sum, so the sum is quoted from its source text. Empty text falls
            // through to the general report below.
            HoldsNamedConstant holds(expression->srcInfo);
            expression->apply(holds);
            cstring text = Util::writtenText(expression->srcInfo);
            if (holds.found && !text.isNullOrEmpty()) {
                error(ErrorType::ERR_TYPE_ERROR, "%1%%2%: could not infer a width%3%",
                      expression->srcInfo, text, Util::SourceInfo());
                // Leaving here keeps the same expression from being reported a second time below.
                return;
            }
        }
        Util::errorAtConstant(ErrorType::ERR_TYPE_ERROR, "%1%%2%: could not infer a width%3%",
                              expression, written);
    }
};

class HasUnknownStruct : public Inspector {
 public:
    bool found = false;
    bool preorder(const IR::Annotation*) override { return false; }
    void postorder(const IR::Type_UnknownStruct*) override { found = true; }
};

// Reports the initializers without a type name under the call; the call
// itself when none is found there.
class ErrorOnUnknownStruct : public Inspector {
    const TypeMap* typeMap;
    const IR::Type_Var* var;

 public:
    // Lets getVarValue see that the walk reported nothing, in which case it calls report() on the
    // error position itself.
    bool reported = false;
    ErrorOnUnknownStruct(const TypeMap* typeMap, const IR::Type_Var* var)
        : typeMap(typeMap), var(var) {}
    void postorder(const IR::StructExpression* expression) override {
        const IR::Type* type = typeMap->getType(expression, false);
        if (type == nullptr || !type->is<IR::Type_UnknownStruct>()) return;
        report(expression);
    }
    void report(const IR::Node* node) {
        reported = true;
        error(ErrorType::ERR_TYPE_ERROR,
              "%1%: a struct initializer without a type name gives no type for type "
              "variable %2%; give the initializer its struct type, as in (S) { ... }",
              node, var);
    }
};

}  // namespace

DoBindTypeVariables::DoBindTypeVariables(TypeMap* typeMap) : typeMap(typeMap) {
    INTERNAL_CHECK(typeMap != nullptr, "Null typeMap");
    setName("DoBindTypeVariables");
}

// Returns the type to write for `var`, or null when there is none usable. The order of the tests
// matters: an unbound variable has nothing to inspect, and an unnamed struct gets its own message
// before the P4 form of the binding is asked for.
const IR::Type* DoBindTypeVariables::getVarValue(const IR::Type_Var* var,
                                                 const IR::Node* errorPosition) const {
    const IR::Type* bound = typeMap->getBindings()->lookup(var);
    if (bound == nullptr) {
        error(ErrorType::ERR_TYPE_ERROR, "%1%: could not infer a type for variable %2%",
              errorPosition, var);
        return nullptr;
    }
    // The type of such an initializer has no name to write.
    HasUnknownStruct hus;
    hus.setCalledBy(this);
    bound->apply(hus);
    if (hus.found) {
        ErrorOnUnknownStruct eous(typeMap, var);
        eous.setCalledBy(this);
        errorPosition->apply(eous);
        if (!eous.reported) eous.report(errorPosition);
        return nullptr;
    }
    const IR::Type* result = bound->getP4Type();
    if (result != nullptr) {
        // A P4 form alone is not enough: the binding is also searched for untyped integers. If a
        // call f(5) binds T to Type_InfInt, the result becomes null and the walk below looks for
        // the 5 to report.
        HasInfInt hii;
        hii.setCalledBy(this);
        bound->apply(hii);
        if (hii.found) result = nullptr;
    }
    if (result == nullptr) {
        ErrorOnInfInt eoi(typeMap);
        eoi.setCalledBy(this);
        errorPosition->apply(eoi);
    }
    LOG2("Replacing " << IR::dbp(var) << " with "
                      << (result ? IR::dbp(result) : std::string("<null>")));
    return result;
}

// Collects the values in the order the type parameters are declared. Null means either that the
// type has no parameters or that one has no usable value; callers leave the node alone in both
// cases. `type` must be an IMayBeGenericType, which callers check first, since the cast result is
// used untested.
const IR::Vector<IR::Type>* DoBindTypeVariables::boundArguments(
    const IR::Type* type, const IR::Node* errorPosition) const {
    const auto* generic = type->to<IR::IMayBeGenericType>();
    const IR::TypeParameters* params = generic->getTypeParameters();
    if (params->parameters.empty()) return nullptr;
    auto* args = new IR::Vector<IR::Type>();
    for (const auto* tv : params->parameters) {
        const IR::Type* value = getVarValue(tv, errorPosition);
        // Stops at the first failure, so a partial list is never returned and later variables are
        // not looked up.
        if (value == nullptr) return nullptr;
        args->push_back(value);
    }
    return args;
}

// The map is keyed by node, and a transform works on a copy. Copying the type over lets the
// handler of an enclosing node look up its rewritten children.
const IR::Node* DoBindTypeVariables::postorder(IR::Expression* expression) {
    typeMap->setType(expression, typeMap->getType(getOriginal(), true));
    return expression;
}

const IR::Node* DoBindTypeVariables::preorder(IR::Annotation* annotation) {
    if (!annotation->structured) prune();
    return annotation;
}

// Handles method calls in place of the general expression handler, so it must carry over the type
// itself, along with the compile-time constant mark. Type arguments already present are kept.
const IR::Node* DoBindTypeVariables::postorder(IR::MethodCallExpression* expression) {
    const auto* original = getOriginal<IR::Expression>();
    typeMap->setType(expression, typeMap->getType(original, true));
    if (typeMap->isCompileTimeConstant(original)) typeMap->setCompileTimeConstant(expression);
    if (!expression->typeArguments->empty()) return expression;
    const IR::Type* type = typeMap->getType(expression->method, true);
    if (!type->is<IR::IMayBeGenericType>())
        INTERNAL_BUG("%1%: unexpected type %2% for method", expression->method, type);
    // The original node serves as error position because the error walks look up the types that
    // inference recorded for the original tree.
    const auto* args = boundArguments(type, original);
    if (args == nullptr) return expression;
    expression->typeArguments = args;
    return expression;
}

const IR::Node* DoBindTypeVariables::postorder(IR::ConstructorCallExpression* expression) {
    if (expression->constructedType->is<IR::Type_Specialized>()) return expression;
    const IR::Node* original = getOriginal();
    const IR::Type* type = typeMap->getType(original, true);
    // A type name of a specialized extern (a typedef) gives its arguments.
    if (type->is<IR::Type_SpecializedCanonical>()) return expression;
    if (!type->is<IR::IMayBeGenericType>())
        INTERNAL_BUG("%1%: unexpected type %2% for expression", expression, type);
    const auto* args = boundArguments(type, original);
    if (args == nullptr) return expression;
    // Turns a constructor call of Pipe with bindings H and M into one of Pipe<H, M>. The
    // constructed type must be a plain type name here.
    expression->constructedType = new IR::Type_Specialized(
        expression->constructedType->srcInfo,
        expression->constructedType->checkedTo<IR::Type_Name>(), args);
    return expression;
}

const IR::Node* DoBindTypeVariables::postorder(IR::Declaration_Instance* decl) {
    if (decl->type->is<IR::Type_Specialized>()) return decl;
    const IR::Node* original = getOriginal();
    const IR::Type* type = typeMap->getType(original, true);
    while (const auto* array = type->to<IR::Type_Array>()) type = array->elementType;
    // The type parameters are declared on the generic type, so a specialized form is replaced by
    // the type it was made from.
    if (const auto* sc = type->to<IR::Type_SpecializedCanonical>()) type = sc->substituted;
    if (!type->is<IR::IMayBeGenericType>())
        INTERNAL_BUG("%1%: unexpected type %2% for declaration", decl, type);
    const IR::Vector<IR::Type>* args = nullptr;
    // Only a type name can be specialized: the element type of an array of
    // generic instances is reached through its layers.
    const IR::Type* declared = decl->type;
    // Holds the array types from the outermost inwards, so that they can be put back around the
    // specialized element type.
    std::vector<const IR::Type_Array*> layers;
    while (const auto* array = declared->to<IR::Type_Array>()) {
        layers.push_back(array);
        declared = array->elementType;
    }
    if (declared->is<IR::Type_Specialized>()) return decl;
    const auto* name = declared->to<IR::Type_Name>();
    if (name == nullptr) {
        error(ErrorType::ERR_TYPE_ERROR, "%1%: cannot infer the type arguments of %2%", decl,
              declared);
        return decl;
    }
    args = boundArguments(type, original);
    if (args == nullptr) return decl;
    const IR::Type* result = new IR::Type_Specialized(declared->srcInfo, name, args);
    // Rebuilds from the innermost layer out. For an array of 3 whose elements are arrays of 2 of
    // E, the layers are 3, 2; the reverse walk wraps E<...> in 2 first and then in 3, keeping
    // sizes and positions.
    for (auto it = layers.rbegin(); it != layers.rend(); ++it)
        result = new IR::Type_Array((*it)->srcInfo, result, (*it)->size);
    decl->type = result;
    return decl;
}

BindTypeVariables::BindTypeVariables(TypeMap* typeMap) {
    INTERNAL_CHECK(typeMap != nullptr, "Null typeMap");
    setName("BindTypeVariables");
    // The order is required: binding reads the types and bindings that inference has just
    // recorded. The map is cleared last because it describes nodes that the rewrite may have
    // replaced.
    addPasses({new ClearTypeMap(typeMap), new TypeInference(typeMap, false, true, false),
               new DoBindTypeVariables(typeMap), new ClearTypeMap(typeMap, true)});
}

}  // namespace P4
