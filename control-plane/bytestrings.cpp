#include "control-plane/bytestrings.h"

#include <climits>

#include "control-plane/p4RuntimeArchHandler.h"
#include "frontends/p4/enumInstance.h"
#include "lib/error.h"
#include "lib/written_text.h"

namespace P4::ControlPlaneAPI {

namespace {

const cstring translationAnnotation = "p4runtime_translation"_cs;

/// The constant as an int, saturated (and reported) outside its range.
int saturatedInt(const IR::Constant *constant) {
    if (constant->value > INT_MAX || constant->value < INT_MIN) {
        error(ErrorType::ERR_OVERLIMIT, "%1$x: Value too large for int", constant);
        return constant->value > 0 ? INT_MAX : INT_MIN;
    }
    return static_cast<int>(constant->value);
}

}  // namespace

namespace {

/// The type's first `@p4runtime_translation`, or null.
const IR::Annotation *translationOf(const IR::Type *type) {
    const auto *annotated = type->to<IR::IAnnotated>();
    if (annotated == nullptr) return nullptr;
    for (const auto *a : annotated->getAnnotations())
        if (a->name.name == translationAnnotation) return a;
    return nullptr;
}

}  // namespace

bool hasTranslationAnnotation(const IR::Type *type, TranslationAnnotation *result) {
    const auto *annotation = translationOf(type);
    if (annotation == nullptr) return false;

    // A structured annotation reaches us as the program wrote it, so every
    // malformed form is the program's fault: reported, and the type is left
    // untranslated.
    const auto *exprs = std::get_if<IR::Vector<IR::Expression>>(&annotation->body);
    if (exprs == nullptr) {
        error(ErrorType::ERR_INVALID,
              "%1%: expected @p4runtime_translation annotation with 2 arguments", type);
        return false;
    }
    if (exprs->size() != 2) {
        error(ErrorType::ERR_INVALID,
              "%1%: expected @p4runtime_translation annotation with 2 arguments, but found "
              "%2% arguments",
              type, exprs->size());
        return false;
    }
    const auto *uri = exprs->at(0)->to<IR::StringLiteral>();
    if (uri == nullptr) {
        error(ErrorType::ERR_INVALID,
              "%1%: the first argument to @p4runtime_translation must be a string literal", type);
        return false;
    }
    // The URI goes into the P4Info as text.
    if (!Helpers::utf8Text(uri, uri->value.string_view())) return false;
    // The controller knows a translation by its URI alone.
    if (uri->value.isNullOrEmpty()) {
        error(ErrorType::ERR_INVALID, "%1%: the URI of @p4runtime_translation must not be empty",
              type);
        return false;
    }
    const IR::Expression *second = exprs->at(1);
    if (second->is<IR::StringLiteral>()) {
        result->uri = uri->value.string();
        result->controllerType = {ControllerType::Type::SdnString, 0};
        return true;
    }
    if (const auto *width = second->to<IR::Constant>()) {
        int bits = saturatedInt(width);
        if (bits < 1) {
            error(ErrorType::ERR_INVALID,
                  "%1%: the controller width of @p4runtime_translation must be at least 1, but "
                  "it is %2%",
                  type, bits);
            return false;
        }
        result->uri = uri->value.string();
        result->controllerType = {ControllerType::Type::SdnBitwidth, bits};
        return true;
    }
    error(ErrorType::ERR_INVALID,
          "%1%: expected second argument to @p4runtime_translation to parse as an "
          "IR::StringLiteral or IR::Constant, but got %2%",
          type, second);
    return false;
}

int getTypeWidth(const IR::Type &type, const TypeMap &typeMap) {
    TranslationAnnotation annotation;
    if (hasTranslationAnnotation(&type, &annotation)) return annotation.controllerType.width;
    // The controller sees `error` as a string, like a string translation.
    if (type.is<IR::Type_Error>()) return 0;
    return typeMap.widthBits(&type, &type, false);
}

namespace {

/// Whether `type` is translated to a string for the controller; asked
/// quietly, as `getTypeWidth` has reported a malformed translation.
bool translatedToString(const IR::Type *type) {
    const auto *annotation = translationOf(type);
    if (annotation == nullptr) return false;
    const auto *exprs = std::get_if<IR::Vector<IR::Expression>>(&annotation->body);
    return exprs != nullptr && exprs->size() == 2 && exprs->at(1)->is<IR::StringLiteral>();
}

}  // namespace

bool hasNoControllerBytes(const TypeMap &typeMap, const IR::Expression *expression) {
    const auto *type = typeMap.getType(expression, true);
    // `error` and a plain enumeration have no width to ask, and no
    // translation either.
    // A type of no bits (bit<0>) has no bytes for the controller either, but
    // unless translated to a string, its one value is written in no bytes.
    return type != nullptr && !type->is<IR::Type_Error>() && !type->is<IR::Type_Enum>() &&
           getTypeWidth(*type, typeMap) == 0 &&
           (typeMap.widthBits(type, type, false) > 0 || translatedToString(type));
}

namespace {

/// The byte string of `value` on `width` bits; a failure is reported at
/// `where` when there is one.
std::optional<std::string> reprAt(big_int value, int width, const IR::Node *where) {
    Util::SourceInfo position = where != nullptr ? where->srcInfo : Util::SourceInfo();
    if (value < 0) {
        error(ErrorType::ERR_UNSUPPORTED, "%1%%2%: Negative values not supported yet", position,
              value);
        return std::nullopt;
    }
    unsigned bitsNeeded = 0;
    for (big_int v = value; v > 0; v >>= 1) ++bitsNeeded;
    // A translation may give a controller width the value does not fit.
    if (width < 1 || static_cast<unsigned>(width) < bitsNeeded) {
        error(ErrorType::ERR_UNSUPPORTED, "%1%Cannot represent %2% on %3% bits", position, value,
              width);
        return std::nullopt;
    }
    size_t bytes = (static_cast<size_t>(width) + 7) / 8;
    std::string result(bytes, '\0');
    for (size_t i = 0; i < bytes; ++i) {
        big_int byte = (value >> static_cast<unsigned>(8 * (bytes - 1 - i))) & 0xff;
        result[i] = static_cast<char>(static_cast<unsigned>(byte));
    }
    return result;
}

}  // namespace

std::optional<std::string> stringReprConstant(big_int value, int width, const IR::Node *where) {
    return reprAt(value, width, where);
}

std::optional<std::string> stringRepr(const IR::Constant *constant, int width) {
    return reprAt(constant->value, width, constant);
}

std::optional<std::string> stringRepr(const IR::BoolLiteral *literal, int width) {
    return reprAt(literal->value ? 1 : 0, width, literal);
}

std::optional<std::string> stringRepr(const TypeMap &typeMap, const IR::Expression *expression,
                                      const IR::Node *argument, const IR::Node *call) {
    // The width is the cast's, so it is taken before the casts are stripped.
    const auto *type = typeMap.getType(expression, true);
    if (type == nullptr) return std::nullopt;  // after an earlier error
    // The controller names a member of a plain enumeration; P4Runtime has no
    // bytes for it.
    if (type->is<IR::Type_Enum>()) {
        error(ErrorType::ERR_UNSUPPORTED,
              "%1%: an action argument of enumeration type %2% has no width for the control "
              "plane; use a serializable enum (enum bit<W>) instead",
              expression, type);
        return std::nullopt;
    }
    int width = getTypeWidth(*type, typeMap);
    // A value that does not fit is reported at the argument as written.
    const IR::Expression *written = expression;
    const IR::Node *at = written;
    if (argument != nullptr && call != nullptr && argument->srcInfo.isValid() &&
        !Util::writtenWithin(written->srcInfo, call->srcInfo))
        at = argument;
    while (const auto *cast = expression->to<IR::Cast>()) expression = cast->expr;
    // The one value of a bit<0> parameter is written in no bytes (the
    // type's own width: a translation to bits is never 0, one to a string
    // has no bytes at all).
    if (width == 0 && typeMap.widthBits(type, type, false) == 0 && !translatedToString(type)) {
        if (const auto *constant = expression->to<IR::Constant>(); constant && constant->value == 0)
            return std::string();
    }
    if (const auto *constant = expression->to<IR::Constant>())
        return reprAt(constant->value, width, at);
    if (const auto *literal = expression->to<IR::BoolLiteral>())
        return reprAt(literal->value ? 1 : 0, width, at);
    const auto *instance = EnumInstance::resolve(expression, &typeMap);
    if (instance != nullptr) {
        if (const auto *member = instance->to<SerEnumInstance>()) {
            if (const auto *value = member->value->to<IR::Constant>())
                return reprAt(value->value, width, at);
        }
    }
    // Quoted as written: an invalid header or a rewritten initializer has no
    // text of its own.
    Util::errorQuoting(ErrorType::ERR_UNSUPPORTED,
                       "%1%%2% unsupported argument expression of type %3%", expression,
                       written->srcInfo, Util::writtenText(written->srcInfo),
                       type->node_type_name());
    return std::nullopt;
}

}  // namespace P4::ControlPlaneAPI
