/*
 * Turns calls of P4 extern methods and functions, and extern instances, into the JSON objects of
 * the target's configuration. The static cvt... entry points take the name of the extern type or
 * function, look it up in a registry and call the virtual convert... method of the converter found
 * there; the base class answers for names without an entry. The registry is filled by static
 * initialisers, those at the end of the file among them, so it must exist before any ordinary code
 * runs. A converter that refuses a call reports an error and returns null, so callers must expect
 * null. Field lists and calculations are passed on to the shared helpers, with ids drawn from
 * nextId.
 */
#include "backends/veska/common/extern.h"

#include <cctype>

#include "backends/veska/common/JsonObjects.h"
#include "backends/veska/common/expression.h"
#include "backends/veska/common/helpers.h"
#include "frontends/p4-14/fromv1.0/v1model.h"
#include "frontends/p4/staticAssert.h"
#include "lib/error.h"
#include "lib/exceptions.h"
#include "lib/log.h"
#include "lib/stringify.h"

namespace P4::VESKA {

using Util::IJson;
using Util::JsonArray;
using Util::JsonObject;

// Constant-initialised, so no initialiser of this pointer can run late and wipe out what a
// registration in another translation unit has already stored.
ordered_map<cstring, ExternConverter *> *ExternConverter::cvtForType = nullptr;

// May run from a static initialiser of another translation unit, before the objects of this one
// are built, so it must not rely on any of them.
void ExternConverter::registerExternConverter(cstring name, ExternConverter *converter) {
    // Function-local, so that it exists whatever the order of initialisers.
    static ordered_map<cstring, ExternConverter *> registry;
    cvtForType = &registry;
    // A second registration under the same name replaces the first. The registry keeps the bare
    // pointer, so the converter must live as long as the program, as the static singletons do.
    registry[name] = converter;
    LOG3("registered extern " << name);
}

// Does not return null: an unregistered name, or a lookup before any registration, gets the
// base-class converter, so callers can use the result at once.
ExternConverter *ExternConverter::get(cstring name) {
    static ExternConverter defaultCvt;
    if (cvtForType == nullptr) return &defaultCvt;
    auto found = cvtForType->find(name);
    return found == cvtForType->end() ? &defaultCvt : found->second;
}

// The key is the name of the extern type, not of the method. One converter therefore serves every
// method of its type and must tell them apart through `em`.
IJson *ExternConverter::cvtExternObject(ConversionContext *ctx, const ExternMethod *em,
                                        const IR::MethodCallExpression *mc,
                                        const IR::StatOrDecl *s, const bool &emitExterns) {
    return get(em->originalExternType->name.name)
        ->convertExternObject(ctx, em, mc, s, emitExterns);
}

void ExternConverter::cvtExternInstance(ConversionContext *ctx, const IR::Declaration *decl,
                                        const IR::ExternBlock *eb, const bool &emitExterns) {
    // The target's extern objects are single instances, named one by one.
    if (eb->instanceType->is<IR::Type_Array>()) {
        error(ErrorType::ERR_UNSUPPORTED,
              "%1%: an array of extern instances is not supported on this target", decl);
        // Nothing is written for the array, and no converter gets to see an array type: each may
        // take `eb` to be a single instance.
        return;
    }
    get(eb->type->name.name)->convertExternInstance(ctx, decl, eb, emitExterns);
}

// Functions are looked up in the same registry as extern types, so a type and a function of one
// name would share a converter.
IJson *ExternConverter::cvtExternFunction(ConversionContext *ctx, const ExternFunction *ef,
                                          const IR::MethodCallExpression *mc,
                                          const IR::StatOrDecl *s, bool emitExterns) {
    return get(ef->method->name.name)->convertExternFunction(ctx, ef, mc, s, emitExterns);
}

namespace {

// Whether the program wrote `position` as a name (`lo`, `meta.o`, `hdr.s[1]`)
// rather than as a list or a struct value. A name may have blanks inside
// (`meta .o`, or one over two lines).
bool writtenAsName(const Util::SourceInfo &position) {
    // Without source text the answer is false, which makes primitiveParameter choose its message
    // about lists and struct values.
    cstring text = Util::writtenText(position);
    if (text.isNullOrEmpty()) return false;
    // One foreign character decides: `hdr.s[1]` passes, while `{ a, b }` fails at its brace. The
    // cast matters because isalnum is undefined for a negative char, which a non-ASCII byte can
    // be.
    for (char c : text.string_view())
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_' && c != '.' && c != '[' &&
            c != ']' && c != ' ' && c != '\t')
            return false;
    return true;
}

// The argument of a call of `callee` (as `written` wrote it, when given) as
// one parameter of a primitive: one {"type", "value"} object. A list, a
// struct value, a struct the mid end has split into its fields, or a main
// block's headers or metadata passed whole have no such form (an array the
// loader refuses, or a header instance that does not exist): reported, and
// false.
bool primitiveParameter(ConversionContext *ctx, const IR::Expression *argument, cstring callee,
                        JsonArray *parameters, const IR::Node *written = nullptr) {
    bool wholeBlockStruct = false;
    if (const auto *path = argument->to<IR::PathExpression>()) {
        // A path may name something other than a parameter, in which case the cast gives null and
        // the argument is converted normally.
        const auto *param = ctx->refMap->getDeclaration(path->path, true)->to<IR::Parameter>();
        wholeBlockStruct = param != nullptr && ctx->structure != nullptr &&
                           ctx->structure->nonActionParameters.count(param) &&
                           ctx->typeMap->getType(param, true)->is<IR::Type_Struct>();
    }
    // A whole block struct goes straight to the error without being converted. For the rest, the
    // shape of the converted JSON decides.
    if (!wholeBlockStruct) {
        auto *value = ctx->conv->convert(argument, true, true, false);
        // Only an array is refused here. A null result is appended as it stands and counts as
        // success.
        if (value == nullptr || !value->is<JsonArray>()) {
            parameters->append(value);
            return true;
        }
    }
    // For a method call the message names the callee as the source has it, object included; the
    // bare method name remains when there is no text.
    if (written != nullptr) {
        cstring text = Util::writtenText(written->srcInfo);
        if (!text.isNullOrEmpty()) callee = text;
    }
    // Quoted as written: the parts may be in temporaries by now.
    if (wholeBlockStruct || writtenAsName(argument->srcInfo))
        errorAsWritten(ErrorType::ERR_UNSUPPORTED,
                       "%1%%2%: a block's headers or metadata, a struct inside them, or a "
                       "struct holding structs or headers cannot be passed to %3% on this "
                       "target; pass a local variable of a struct type with no struct or header "
                       "fields",
                       argument, callee);
    else
        errorAsWritten(ErrorType::ERR_UNSUPPORTED,
                       "%1%%2%: a list or a struct value written in the call cannot be passed "
                       "to %3% on this target; pass a variable of a struct type",
                       argument, callee);
    // The parameters before this one are already in the array, so a caller must drop the whole
    // primitive, as both callers do by returning null.
    return false;
}

}  // namespace

// The generic form of a method call. The instance travels as the first parameter, since the
// primitive's name holds only the type and the method.
IJson *ExternConverter::convertExternObject(ConversionContext *ctx, const ExternMethod *em,
                                            const IR::MethodCallExpression *mc,
                                            const IR::StatOrDecl *, const bool &emitExterns) {
    if (!emitExterns) {
        error(ErrorType::ERR_UNKNOWN, "Unknown extern method %1% from type %2%", em->method->name,
              em->originalExternType->name);
        return nullptr;
    }
    // Method `bar` of extern type `Foo` becomes the op "_Foo_bar". The original type is used, so
    // the name is that of the declared extern.
    auto *primitive = mkPrimitive(cstring("_" + em->originalExternType->name.name.string() + "_" +
                                          em->method->name.name.string()));
    auto *parameters = mkParameters(primitive);
    primitive->emplace_non_null("source_info"_cs, mc->sourceInfoJsonObj());
    auto *object = new JsonObject();
    object->emplace("type", "extern");
    object->emplace("value", em->object->controlPlaneName());
    // The instance goes in before the loop, so argument 0 of the call is parameter 1 of the
    // primitive.
    parameters->append(object);
    for (const auto *argument : *mc->arguments)
        if (!primitiveParameter(ctx, argument->expression, em->method->name.name, parameters,
                                mc->method))
            return nullptr;
    return primitive;
}

// Writes one attribute for each constructor parameter that has a constant or string value. An
// unsupported parameter is reported, yet the loop goes on, so one run shows every such parameter
// of the instance.
void ExternConverter::convertExternInstance(ConversionContext *ctx, const IR::Declaration *decl,
                                            const IR::ExternBlock *eb, const bool &emitExterns) {
    if (!emitExterns) {
        error(ErrorType::ERR_UNKNOWN, "%1%: unknown extern instance", eb->type->name);
        return;
    }
    auto *attributes = new JsonArray();
    for (const auto *param : eb->getConstructorParameters()->parameters) {
        const auto *value = eb->getParameterValue(param->name.name);
        // An `@optional` parameter the instance leaves out has no value and
        // so no attribute.
        if (value == nullptr && findAnnotation(param, IR::Annotation::optionalAnnotation))
            continue;
        // The null tests are needed: a parameter that is not optional can reach this point without
        // a value, and then falls through to the errors below.
        if (const auto *constant = value ? value->to<IR::Constant>() : nullptr) {
            JsonObjects::add_extern_attribute(param->name.name, "hexstr"_cs,
                                              Util::toString(constant->value, 0, false, 16),
                                              attributes);
        } else if (const auto *text = value ? value->to<IR::StringLiteral>() : nullptr) {
            JsonObjects::add_extern_attribute(param->name.name, "string"_cs, text->value,
                                              attributes);
        } else if (!param->type->srcInfo.isValid() && decl->srcInfo.isValid()) {
            // A type argument inferred from the constructor has no text of
            // its own: the instance stands for it.
            error(ErrorType::ERR_MODEL,
                  "%1%%2%: parameter type not unsupported. Are you using an up-to-date "
                  "v1model.p4?",
                  decl->srcInfo, param->type);
        } else {
            modelError("%1%: parameter type not unsupported", param->type);
        }
    }
    // Claimed under the control-plane name, the same one that is written next, so that a second
    // object of that name is reported. The instance is added whatever the answer.
    ctx->claimName("extern_instances"_cs, decl->controlPlaneName(), decl);
    ctx->json->add_extern(decl->controlPlaneName(), eb->type->name.name, attributes);
}

// The generic form of a function call: the op is the function's own name, without the prefix that
// method calls get.
IJson *ExternConverter::convertExternFunction(ConversionContext *ctx, const ExternFunction *ef,
                                              const IR::MethodCallExpression *mc,
                                              const IR::StatOrDecl *s, bool emitExterns) {
    // The front end refuses it outside a parser; a program read from an IR
    // file has not been through it, and the NIC has no such primitive.
    if (ef->method->name.name == IR::ParserState::verify) {
        errorAsWritten(ErrorType::ERR_TYPE_ERROR, "%1%%2%: may only be invoked in parsers", mc);
        return nullptr;
    }
    // An assertion is decided at compile time (unless StaticAssert is
    // excluded): the NIC has no such primitive either.
    if (ef->method->name.name == staticAssertMethodName) {
        errorAsWritten(ErrorType::ERR_UNSUPPORTED,
                       "%1%%2%: a static_assert is decided only by StaticAssert, which cannot be "
                       "excluded here",
                       mc);
        return nullptr;
    }
    // Tested after the two names above, which are thus refused with their own messages whatever
    // `emitExterns` says.
    if (!emitExterns) {
        error(ErrorType::ERR_UNKNOWN, "%1%: unknown extern function", ef->method->name);
        return nullptr;
    }
    // "parameters" before "source_info", as in every other primitive.
    auto *primitive = mkPrimitive(ef->method->name.name);
    auto *parameters = mkParameters(primitive);
    for (const auto *argument : *mc->arguments)
        if (!primitiveParameter(ctx, argument->expression, ef->method->name.name, parameters))
            return nullptr;
    // The position is that of the whole statement, where convertExternObject uses the call's.
    // Without a statement the key is left out.
    if (s != nullptr) primitive->emplace_non_null("source_info"_cs, s->sourceInfoJsonObj());
    return primitive;
}

// Accepts just the names in this list, compared as text with those of the v1model description.
// Since the description is itself a static object, this must not be called from a static
// initialiser.
cstring ExternConverter::convertHashAlgorithm(cstring algorithm) {
    const auto &names = P4V1::V1Model::instance.algorithm;
    for (const auto *known : {&names.crc32, &names.crc32_custom, &names.crc16, &names.crc16_custom,
                              &names.random, &names.identity, &names.csum16, &names.xor16})
        if (algorithm == known->name) return known->name;
    error(ErrorType::ERR_UNSUPPORTED, "Unsupported algorithm %1%", algorithm);
    return cstring::empty;
}

// Unlike convertHashAlgorithm, it takes the enum's member names, in capitals, and reports nothing:
// a caller must test for null and give its own error.
cstring ExternConverter::architectureHashAlgorithm(cstring member) {
    if (member == "CRC16") return "crc16"_cs;
    if (member == "CRC16_CUSTOM") return "crc16_custom"_cs;
    if (member == "CRC32") return "crc32"_cs;
    if (member == "CRC32_CUSTOM") return "crc32_custom"_cs;
    if (member == "IDENTITY") return "identity"_cs;
    // The default shares its result with CRC16, so the two members cannot be told apart
    // afterwards.
    if (member == "TARGET_DEFAULT") return "crc16"_cs;
    return cstring();
}

// `format` must have a single placeholder, %1%, which `node` fills. A null node makes the whole
// report vanish, so it must not be used where the error has to stop the compilation.
void ExternConverter::modelError(const char *format, const IR::Node *node) {
    if (node == nullptr) return;
    std::string text = std::string(format) + ". Are you using an up-to-date v1model.p4?";
    error(ErrorType::ERR_MODEL, text.c_str(), node);
}

// The name is pasted into the format string, so it must not contain a percent sign.
const IR::CompileTimeValue *ExternConverter::constructorArgument(const IR::ExternBlock *eb,
                                                                 cstring name) {
    const auto *value = eb->findParameterValue(name);
    if (value == nullptr)
        modelError(("%1%: expected a constructor parameter " + name.string()).c_str(), eb);
    return value;
}

// Shared by assert and assume, whose primitives differ only in the op, taken from the called
// function's name.
JsonObject *ExternConverter::convertAssertAssume(ConversionContext *ctx,
                                                 const IR::MethodCallExpression *mc,
                                                 const ExternFunction *ef) {
    if (mc->arguments->size() != 1) {
        // Quoted as written: the condition is in a temporary by now.
        errorAsWritten(ErrorType::ERR_EXPECTED, "Expected 1 arguments for %1%%2%", mc);
        return nullptr;
    }
    auto *primitive = mkPrimitive(ef->method->name.name);
    auto *parameters = mkParameters(primitive);
    // The last flag is true here but false in primitiveParameter, so the two conversions are not
    // interchangeable.
    parameters->append(ctx->conv->convert(mc->arguments->at(0)->expression, true, true, true));
    primitive->emplace_non_null("source_info"_cs, mc->sourceInfoJsonObj());
    return primitive;
}

void ExternConverter::addToFieldList(ConversionContext *ctx, const IR::Expression *e,
                                     JsonArray *elements) {
    appendFieldList(ctx, e, elements);
}

// Adds a list to `destination` and returns its id. `group` selects the counter, so ids are unique
// only among lists made with the same group; one destination should keep to one group.
unsigned ExternConverter::createFieldList(ConversionContext *ctx, const IR::Expression *e,
                                          cstring group, cstring listName,
                                          JsonArray *destination) {
    auto *list = new JsonObject();
    destination->append(list);
    // Taken before the elements are converted, so ids follow the order in which lists are begun.
    unsigned id = nextId(group);
    list->emplace("id", id);
    list->emplace("name", listName);
    list->emplace_non_null("source_info"_cs, e->sourceInfoJsonObj());
    auto *elements = mkArrayField(list, "elements"_cs);
    addToFieldList(ctx, e, elements);
    return id;
}

// Passes this class's modelError along, so a mismatch found while building is worded as in the
// other extern converters.
cstring ExternConverter::createCalculation(ConversionContext *ctx, cstring algo,
                                           const IR::Expression *fields, JsonArray *calculations,
                                           bool withPayload, const IR::Node *sourcePositionNode) {
    return buildCalculation(ctx, algo, fields, calculations, withPayload, sourcePositionNode,
                            &ExternConverter::modelError);
}

void convertLocalInstances(ConversionContext *ctx, const IR::IndexedVector<IR::Declaration> &locals,
                           bool emitExterns, bool skipContainers) {
    for (const auto *local : locals) {
        if (local->is<IR::Declaration_Constant>() || local->is<IR::Declaration_Variable>() ||
            local->is<IR::P4Action>() || local->is<IR::P4Table>())
            continue;
        if (const auto *instance = local->to<IR::Declaration_Instance>()) {
            // instanceBlock throws when the instance has no block, so `block` is not null below.
            const auto *block = instanceBlock(ctx->structure, instance);
            if (skipContainers && (block->is<IR::ControlBlock>() || block->is<IR::ParserBlock>()))
                continue;
            if (const auto *eb = block->to<IR::ExternBlock>()) {
                ExternConverter::cvtExternInstance(ctx, instance, eb, emitExterns);
                // Needed so that a converted instance does not run into the internal error that
                // ends the loop body.
                continue;
            }
        }
        // Reached by controls and parsers when `skipContainers` is false, by package instances,
        // and by kinds of declaration not listed above. It aborts the compilation, so a new kind
        // of local needs a branch of its own.
        INTERNAL_UNIMPLEMENTED("%1%: not yet handled", local);
    }
}

// `emitExterns` is ignored: an assert is written as a primitive even where generic externs are
// refused.
IJson *ExternConverter_assert::convertExternFunction(ConversionContext *ctx,
                                                     const ExternFunction *ef,
                                                     const IR::MethodCallExpression *mc,
                                                     const IR::StatOrDecl *, bool) {
    return convertAssertAssume(ctx, mc, ef);
}

IJson *ExternConverter_assume::convertExternFunction(ConversionContext *ctx,
                                                     const ExternFunction *ef,
                                                     const IR::MethodCallExpression *mc,
                                                     const IR::StatOrDecl *, bool) {
    return convertAssertAssume(ctx, mc, ef);
}

// Normally writes exactly two parameters, the message and a vector, so the position of the vector
// does not depend on the number of values.
IJson *ExternConverter_log_msg::convertExternFunction(ConversionContext *ctx,
                                                      const ExternFunction *ef,
                                                      const IR::MethodCallExpression *mc,
                                                      const IR::StatOrDecl *s, bool emitExterns) {
    // A parser has no such call: refused as any extern function is there,
    // but at the call, which the declaration's position would not show.
    if (!emitExterns) {
        error(ErrorType::ERR_UNKNOWN, "%1%: unknown extern function", mc->method);
        return nullptr;
    }
    // A log_msg of another shape than v1model's is left to the generic
    // primitive.
    const auto *arguments = mc->arguments;
    // The empty test must come first, as at(0) needs an argument.
    if (arguments->empty() || arguments->size() > 2 ||
        !arguments->at(0)->expression->is<IR::StringLiteral>())
        return ExternConverter::convertExternFunction(ctx, ef, mc, s, emitExterns);
    auto *primitive = mkPrimitive(ef->method->name.name);
    auto *parameters = mkParameters(primitive);
    parameters->append(ctx->conv->convert(arguments->at(0)->expression, true, true, false));
    auto *values = new JsonArray();
    // Nested data is flattened: `log_msg("{} {}", {a, b})` gives a vector of two values, and a
    // struct variable gives one value for each of its leaf fields. With a single argument the
    // vector stays empty.
    if (arguments->size() == 2) appendFieldList(ctx, arguments->at(1)->expression, values, true);
    auto *vector = new JsonObject();
    vector->emplace("type", "parameters_vector");
    vector->emplace("value", values);
    parameters->append(vector);
    if (s != nullptr) primitive->emplace_non_null("source_info"_cs, s->sourceInfoJsonObj());
    return primitive;
}

// In the translation unit of the registry itself, so that any program that
// converts an extern also links, and therefore runs, these registrations.
ExternConverter_assert ExternConverter_assert::singleton;
ExternConverter_assume ExternConverter_assume::singleton;
ExternConverter_log_msg ExternConverter_log_msg::singleton;

namespace {
// Its one object exists for its constructor's side effect. It is defined after the singletons, and
// objects of one translation unit are initialised in order, so the converters are complete when
// their addresses are registered.
struct RegisterCoreFunctions {
    RegisterCoreFunctions() {
        ExternConverter::registerExternConverter("assert"_cs, &ExternConverter_assert::singleton);
        ExternConverter::registerExternConverter("assume"_cs, &ExternConverter_assume::singleton);
        // By its text: v1model's description may not be built yet.
        ExternConverter::registerExternConverter("log_msg"_cs, &ExternConverter_log_msg::singleton);
    }
} registerCoreFunctions;
}  // namespace

}  // namespace P4::VESKA
