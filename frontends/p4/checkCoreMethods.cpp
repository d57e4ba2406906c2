/*
 * Checks calls of the packet methods `extract`, `lookahead` and `emit`, and the place where
 * `verify` is called. Each call is resolved to a method instance first: extern methods go on to
 * the per-method rules, extern functions to the `verify` rule. Argument types come from the type
 * map, which must be filled beforehand. Faults are reported as errors and the walk goes on.
 */
#include "frontends/p4/checkCoreMethods.h"

#include "frontends/p4/coreLibrary.h"
#include "lib/error.h"
#include "lib/written_text.h"

namespace P4 {

// With one argument a varbit field is a fault, with two its absence is. Other counts give null
// here, so the caller has to reject them itself.
const char* extractArgumentFault(const TypeMap* typeMap, const IR::Type* type, size_t count) {
    bool varbit = hasVarbitsOrUnions(typeMap, type);
    if (count == 1 && varbit) return "argument cannot contain varbit fields";
    if (count == 2 && !varbit) return "argument should contain a varbit field";
    return nullptr;
}

// Descends through structs and lists until it meets something that can be emitted or cannot. A
// struct of a header and a `bit<8>` passes on the first field and fails on the second; an empty
// struct passes. Errors name the whole call, not the field.
void DoCheckCoreMethods::checkEmitType(const IR::Expression* call, const IR::Type* type) const {
    if (type->is<IR::Type_Header>() || type->is<IR::Type_HeaderUnion>()) return;
    // Only an array of headers or unions is a stack; one of bits or structs
    // has no validity to emit by.
    if (const auto* array = type->to<IR::Type_Array>()) {
        const IR::Type* element = typeMap->getTypeType(array->elementType, true);
        // A specialised generic header is judged by the type it stands for; without this step a
        // stack of such headers would be refused.
        if (const auto* sc = element->to<IR::Type_SpecializedCanonical>())
            element = sc->substituted;
        if (element->is<IR::Type_Header>() || element->is<IR::Type_HeaderUnion>()) return;
    }
    if (const auto* st = type->to<IR::Type_Struct>()) {
        for (const IR::StructField* field : st->fields)
            if (const IR::Type* ft = typeMap->getType(field)) checkEmitType(call, ft);
        return;
    }
    if (const auto* list = type->to<IR::Type_BaseList>()) {
        for (const IR::Type* component : list->components)
            checkEmitType(call, typeMap->getTypeType(component, true));
        return;
    }
    // Reached by scalars and by arrays whose elements are neither headers nor unions.
    error(ErrorType::ERR_TYPE_ERROR,
          "%1%: argument must be a header, stack or union, or a struct or tuple of such types",
          call);
}

// Matches on extern name and method name together, so a method called `emit` on another extern is
// left alone. Calls that match no branch pass unchecked.
void DoCheckCoreMethods::checkCorelibMethods(const ExternMethod* em) const {
    const auto& core = P4CoreLibrary::instance();
    const IR::MethodCallExpression* call = em->mce;
    cstring externName = em->originalExternType->name.name;
    cstring method = em->method->name.name;
    size_t count = call->arguments->size();
    if (externName == core.packetIn.name && method == core.packetIn.extract.name) {
        // Must come before `at(0)` below, which needs an argument.
        if (count == 0) {
            error(ErrorType::ERR_TYPE_ERROR, "%1%: Expected exactly 1 argument for %2% method",
                  call, core.packetIn.extract.name);
            return;
        }
        // The header is the first parameter, whatever the order of named
        // arguments.
        const IR::Argument* first = call->arguments->at(0);
        const auto& parameters = em->method->getParameters()->parameters;
        if (!parameters.empty())
            if (const IR::Argument* bound = em->substitution.lookup(parameters.at(0)))
                first = bound;
        const IR::Type* type = typeMap->getType(first, true);
        // In a generic parser the argument's type is a type parameter; the
        // header types that the instances bind it to are headers to check.
        if (type->is<IR::Type_Var>()) return;
        // A don't-care type is let through along with headers.
        if (!type->is<IR::Type_Header>() && !type->is<IR::Type_Dontcare>()) {
            error(ErrorType::ERR_TYPE_ERROR, "%1%: argument must be a header", first);
            return;
        }
        // Zero arguments have returned above, so the other branch means three or more.
        if (count == 1 || count == 2) {
            if (const char* fault = extractArgumentFault(typeMap, type, count))
                error(ErrorType::ERR_TYPE_ERROR, "%1%: %2%", first, fault);
        } else {
            error(ErrorType::ERR_TYPE_ERROR, "%1%: Expected 1 or 2 arguments for '%2%' method",
                  call, core.packetIn.extract.name);
        }
    } else if (externName == core.packetIn.name && method == core.packetIn.lookahead.name) {
        // The type argument is the only thing to check in `lookahead`, so its presence is settled
        // before `at(0)`.
        if (call->typeArguments->size() != 1) {
            error(ErrorType::ERR_TYPE_ERROR, "Expected 1 type parameter for %1%", em->method);
            return;
        }
        const IR::Type* argument = call->typeArguments->at(0);
        const IR::Type* type = typeMap->getTypeType(argument, true);
        // Void gets a message of its own and returns, so that the width test below does not report
        // it a second time.
        if (type->is<IR::Type_Void>()) {
            error(ErrorType::ERR_TYPE_ERROR, "%1%: illegal type argument for 'lookahead'",
                  argument);
            return;
        }
        // What is looked at is a run of bits: an error or a match kind has
        // no width to read.
        if (hasVarbitsOrUnions(typeMap, type) || !hasWidth(typeMap, type))
            error(ErrorType::ERR_TYPE_ERROR, "%1%: type argument must be a fixed-width type",
                  argument);
    } else if (externName == core.packetOut.name && method == core.packetOut.emit.name) {
        // Guards `at(0)` below as well as the rule itself.
        if (count != 1) {
            error(ErrorType::ERR_TYPE_ERROR, "%1%: Expected 1 argument for '%2%' method", call,
                  core.packetOut.emit.name);
            return;
        }
        checkEmitType(call, typeMap->getType(call->arguments->at(0), true));
    }
}

// Runs after the call's children were visited. A call that resolves to neither an extern method
// nor an extern function, such as an action call, is not checked.
void DoCheckCoreMethods::postorder(const IR::MethodCallExpression* call) {
    const MethodInstance* mi = MethodInstance::resolve(call, this, typeMap);
    if (const auto* em = mi ? mi->to<ExternMethod>() : nullptr) {
        checkCorelibMethods(em);
    } else if (const auto* ef = mi ? mi->to<ExternFunction>() : nullptr) {
        // Looks outwards through the enclosing nodes, so a `verify` in a control or in a top-level
        // function is reported.
        if (ef->method->name.name == IR::ParserState::verify &&
            findContext<IR::P4Parser>() == nullptr)
            Util::errorAsWritten(ErrorType::ERR_TYPE_ERROR, "%1%%2%: may only be invoked in parsers",
                                 call);
    }
}

}  // namespace P4
