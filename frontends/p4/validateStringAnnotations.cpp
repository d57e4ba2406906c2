#include "frontends/p4/validateStringAnnotations.h"

#include <string_view>

#include "lib/error.h"

namespace P4 {

namespace {

/// The first argument of an annotation that takes exactly one, with the
/// count reported when it differs; null when there is none to check. A body
/// still in tokens belongs to a parser that did not know the name; a
/// key-value body holds no single expression.
const IR::Expression* firstOfOne(const IR::Annotation* annotation) {
    if (annotation->body.index() == 0) return nullptr;
    const auto* exprs = std::get_if<IR::Vector<IR::Expression>>(&annotation->body);
    if (exprs == nullptr || exprs->size() != 1)
        error(ErrorType::ERR_INVALID, "%1%: annotation must have exactly 1 argument", annotation);
    if (exprs == nullptr || exprs->empty()) return nullptr;
    return exprs->at(0);
}

/// Whether `text` is well-formed UTF-8: the pipeline description and the
/// P4Runtime files hold names as UTF-8 text.
bool wellFormedUtf8(std::string_view text) {
    size_t i = 0;
    while (i < text.size()) {
        auto byte = static_cast<unsigned char>(text[i]);
        size_t length = byte < 0x80 ? 1 : byte >= 0xC2 && byte <= 0xDF ? 2
                        : byte >= 0xE0 && byte <= 0xEF                  ? 3
                        : byte >= 0xF0 && byte <= 0xF4                  ? 4
                                                                        : 0;
        if (length == 0 || i + length > text.size()) return false;
        // The second byte's range also rules out overlong forms, surrogates
        // and code points past U+10FFFF.
        unsigned char low = 0x80, high = 0xBF;
        if (byte == 0xE0) low = 0xA0;
        if (byte == 0xED) high = 0x9F;
        if (byte == 0xF0) low = 0x90;
        if (byte == 0xF4) high = 0x8F;
        for (size_t k = 1; k < length; ++k) {
            auto next = static_cast<unsigned char>(text[i + k]);
            if (next < (k == 1 ? low : 0x80) || next > (k == 1 ? high : 0xBF)) return false;
        }
        i += length;
    }
    return true;
}

}  // namespace

void ValidateStringAnnotations::postorder(const IR::Annotation* annotation) {
    cstring name = annotation->name.name;
    if (name != IR::Annotation::nameAnnotation && name != IR::Annotation::deprecatedAnnotation &&
        name != IR::Annotation::noWarnAnnotation)
        return;
    const IR::Expression* first = firstOfOne(annotation);
    if (first != nullptr && !first->is<IR::StringLiteral>())
        error(ErrorType::ERR_TYPE_ERROR, "%1%: @%2% annotation's value must be a string", first,
              annotation->name.originalName.isNullOrEmpty() ? name
                                                            : annotation->name.originalName);
    const auto* literal = first ? first->to<IR::StringLiteral>() : nullptr;
    if (name != IR::Annotation::nameAnnotation || literal == nullptr) return;
    if (!wellFormedUtf8(literal->value.string_view())) {
        error(ErrorType::ERR_INVALID, "%1%: @name annotation's value must be UTF-8 text", first);
        return;
    }
    // A control-plane name of nothing (a lone dot is the empty absolute
    // name) leaves the object without a name to be found by.
    if (literal->value.isNullOrEmpty() || literal->value == ".") {
        // A name made by the compiler has no position of its own (so in a
        // program read from IR JSON): the nearest node that has one is shown.
        Util::SourceInfo position;
        for (const Visitor_Context* ctxt = getContext();
             ctxt != nullptr && !first->srcInfo.isValid() && !position.isValid();
             ctxt = ctxt->parent)
            position = ctxt->node->srcInfo;
        error(ErrorType::ERR_INVALID, "%1%: @name annotation's value must not be an empty name%2%",
              first, position);
    }
}

void ValidateMatchAnnotations::postorder(const IR::Annotation* annotation) {
    if (annotation->name.name != IR::Annotation::matchAnnotation) return;
    if (findContext<IR::StructField>() == nullptr) return;
    const IR::Expression* first = firstOfOne(annotation);
    if (first == nullptr) return;
    const IR::Type* type = typeMap->getType(first, true);
    if (!type->is<IR::Type_MatchKind>())
        error(ErrorType::ERR_TYPE_ERROR, "%1%: value must be a match_kind", first);
}

void ValidateValueSets::postorder(const IR::P4ValueSet* valueSet) {
    if (!valueSet->size->is<IR::Constant>())
        error(ErrorType::ERR_EXPECTED, "%1%: value_set size must be constant", valueSet->size);
}

}  // namespace P4
