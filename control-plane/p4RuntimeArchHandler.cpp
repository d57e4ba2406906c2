/*
 * Reads tables and annotations from the compiler's IR and turns them into values and protobuf
 * messages for the P4Runtime description. Property lookups go through one accessor and give a
 * fallback when the property is absent: no instance, false, or the default size. Malformed input
 * is reported through the error reporter and then skipped or replaced by a fallback, so one run
 * can report several problems; internal checks are kept for IR shapes that should not occur. Text
 * taken from annotation strings, and the printed text of unstructured annotations, passes one
 * UTF-8 check, whose process-wide count of refusals tells callers that a description is
 * incomplete.
 */
#include "control-plane/p4RuntimeArchHandler.h"

#include <limits>
#include <sstream>

#include "frontends/p4-14/fromv1.0/v1model.h"
#include "frontends/p4/toP4/toP4.h"
#include "lib/error.h"
#include "lib/utf8.h"

namespace P4::ControlPlaneAPI::Helpers {

namespace p4configv1 = ::p4::config::v1;

namespace {
const cstring briefAnnotation = "brief"_cs;
const cstring descriptionAnnotation = "description"_cs;
}  // namespace

// The null test comes first because a table without the property has no declaration to cast; a
// declaration of another kind also gives null.
const IR::Property *getTableProperty(const IR::P4Table *table, cstring name) {
    const auto *decl = table->properties->properties.getDeclaration(name);
    return decl ? decl->to<IR::Property>() : nullptr;
}

// An absent property gives no value silently, while a malformed one is reported first.
// `isConstructedInPlace` may be null; it is written only once the value is known to be an
// expression, so a caller should initialize it. It is already set when an unnamed or unresolvable
// instance makes the result empty.
std::optional<ExternInstance> getExternInstanceFromProperty(const IR::P4Table *table,
                                                            cstring propertyName,
                                                            ReferenceMap *refMap, TypeMap *typeMap,
                                                            bool *isConstructedInPlace) {
    const auto *property = getTableProperty(table, propertyName);
    if (property == nullptr) return std::nullopt;
    const auto *value = property->value->to<IR::ExpressionValue>();
    if (value == nullptr) {
        error(ErrorType::ERR_EXPECTED,
              "Expected %1% property value for table %2% to be an expression: %3%", propertyName,
              table->controlPlaneName(), property);
        return std::nullopt;
    }
    const auto *expr = value->expression;
    if (isConstructedInPlace) *isConstructedInPlace = expr->is<IR::ConstructorCallExpression>();
    if (expr->is<IR::ConstructorCallExpression>()) {
        // An instance constructed inside the property has no declaration of its own to take a name
        // from, so the property must carry the name annotation. A reference to an instance
        // declared elsewhere skips this test.
        if (findAnnotation(property, IR::Annotation::nameAnnotation) == nullptr) {
            // At the property, once: the handler asks for it more than once.
            auto &reporter = BaseCompileContext::get().errorReporter();
            if (!reporter.warnedAt(ErrorType::ERR_UNSUPPORTED, property->srcInfo))
                error(ErrorType::ERR_UNSUPPORTED,
                      "%1%Table '%2%' has an anonymous table property '%3%' with no name "
                      "annotation, which is not supported by P4Runtime",
                      property->srcInfo, table->controlPlaneName(), propertyName);
            // Noted after the test above, since noting it earlier would silence the first report
            // too. A repeated call for the same property still returns no value, only without a
            // message.
            reporter.noteWarnedPlace(ErrorType::ERR_UNSUPPORTED, property->srcInfo);
            return std::nullopt;
        }
    }
    auto instance = ExternInstance::resolve(expr, refMap, typeMap, property->controlPlaneName());
    if (!instance) {
        error(ErrorType::ERR_INVALID,
              "Expected %1% property value for table %2% to resolve to an extern instance: %3%",
              propertyName, table->controlPlaneName(), property);
        return std::nullopt;
    }
    return instance;
}

// Looks only at the form of the value, so it is also true for an unnamed instance that
// `getExternInstanceFromProperty` rejects.
bool isExternPropertyConstructedInPlace(const IR::P4Table *table, cstring propertyName) {
    const auto *property = getTableProperty(table, propertyName);
    if (property == nullptr) return false;
    const auto *value = property->value->to<IR::ExpressionValue>();
    if (value == nullptr) {
        error(ErrorType::ERR_EXPECTED,
              "Expected %1% property value for table %2% to be an expression: %3%", propertyName,
              table->controlPlaneName(), property);
        return false;
    }
    return value->expression->is<IR::ConstructorCallExpression>();
}

// The result is never negative, and a missing, non-constant, negative or zero size gives the
// default. The expression is not evaluated here: it must already be a constant node.
int64_t getTableSize(const IR::P4Table *table) {
    const int64_t defaultSize = P4V1::V1Model::instance.tableAttributes.defaultTableSize;
    const auto *property = getTableProperty(table, IR::TableProperties::sizePropertyName);
    if (property == nullptr) return defaultSize;
    const auto *value = property->value->to<IR::ExpressionValue>();
    if (value == nullptr) {
        error(ErrorType::ERR_EXPECTED, "Expected an expression for table size property: %1%",
              property);
        return defaultSize;
    }
    const auto *constant = value->expression->to<IR::Constant>();
    if (constant == nullptr) {
        error(ErrorType::ERR_EXPECTED, "Expected a constant for table size property: %1%",
              property);
        return defaultSize;
    }
    int size;
    // The constant has arbitrary precision, so its range is tested before the cast. For example,
    // 3000000000 is reported and becomes 2147483647, which is returned; -3000000000 is clamped to
    // the minimum, then reported again below as negative and replaced by the default.
    if (constant->value > std::numeric_limits<int>::max() ||
        constant->value < std::numeric_limits<int>::min()) {
        error(ErrorType::ERR_OVERLIMIT, "%1$x: Value too large for int", constant);
        size =
            constant->value > 0 ? std::numeric_limits<int>::max() : std::numeric_limits<int>::min();
    } else {
        size = static_cast<int>(constant->value);
    }
    // A negative size would reach the controller as a huge one.
    if (size < 0) {
        error(ErrorType::ERR_INVALID, "%1%: table size must not be negative", property);
        return defaultSize;
    }
    // Zero counts as no size given and is not an error, unlike a negative size.
    return size == 0 ? defaultSize : size;
}

const IR::Annotation *findAnnotation(const IR::IAnnotated *node, cstring name) {
    if (node == nullptr) return nullptr;
    for (const auto *annotation : node->getAnnotations())
        if (annotation->name.name == name) return annotation;
    return nullptr;
}

// Gives null for an empty body, for key-value pairs, for an unparsed body and for a first
// expression that is not a string. Later expressions are ignored: a body of "a", "b" gives "a".
const IR::StringLiteral *firstStringLiteral(const IR::Annotation *annotation) {
    const auto *exprs = std::get_if<IR::Vector<IR::Expression>>(&annotation->body);
    if (exprs == nullptr || exprs->empty()) return nullptr;
    return exprs->at(0)->to<IR::StringLiteral>();
}

// `addAnnotations` skips these names only for unstructured annotations, because it copies
// structured ones before asking. A structured brief text can therefore appear both as
// documentation and as a structured annotation.
bool isPreambleAnnotation(cstring name) {
    return name == IR::Annotation::nameAnnotation || name == idAnnotation ||
           name == briefAnnotation || name == descriptionAnnotation;
}

namespace {
/// The texts refused so far in this process.
size_t refusedTextCount = 0;
}  // namespace

// On false the caller must leave the text out of its message. Each refusal also raises the count,
// even if the same text is refused twice.
bool utf8Text(const IR::Node *node, std::string_view text) {
    if (Util::wellFormedUtf8(text)) return true;
    ++refusedTextCount;
    error(ErrorType::ERR_INVALID, "%1%: the P4Runtime files hold annotations as UTF-8 text",
          node);
    return false;
}

// The count is not reset between programs, so a caller must compare the values from before and
// after its own work.
size_t refusedTexts() { return refusedTextCount; }

std::string serializeOneAnnotation(const IR::Annotation *annotation) {
    std::stringstream text;
    ToP4 printer(&text, false);
    annotation->apply(printer);
    return text.str();
}

// When an integer does not fit or a string is refused, `out` keeps no value, but the caller has
// already added it to its list, so the positions of the other expressions stay unchanged.
void serializeStructuredExpression(const IR::Expression *expression, p4configv1::Expression *out) {
    INTERNAL_CHECK(expression->is<IR::Literal>(),
                   "%1%: structured annotation expression should be a literal", expression);
    if (const auto *constant = expression->to<IR::Constant>()) {
        // Both bounds are inclusive: 9223372036854775807 is accepted and one more is reported. The
        // test must precede the narrowing cast.
        if (constant->value < std::numeric_limits<int64_t>::min() ||
            constant->value > std::numeric_limits<int64_t>::max()) {
            error(ErrorType::ERR_OVERLIMIT,
                  "%1%: integer literal in structured annotation must fit in int64, consider "
                  "using a string literal for larger values",
                  expression);
            return;
        }
        out->set_int64_value(static_cast<int64_t>(constant->value));
    } else if (const auto *boolean = expression->to<IR::BoolLiteral>()) {
        out->set_bool_value(boolean->value);
    } else if (const auto *string = expression->to<IR::StringLiteral>()) {
        if (utf8Text(expression, string->value.string_view()))
            out->set_string_value(string->value.string());
    } else {
        INTERNAL_BUG("%1%: structured annotation expression must be a compile-time value",
                     expression);
    }
}

void serializeStructuredKVPair(const IR::NamedExpression *pair, p4configv1::KeyValuePair *out) {
    out->set_key(pair->name.name.string());
    serializeStructuredExpression(pair->expression, out->mutable_value());
}

void serializeOneStructuredAnnotation(const IR::Annotation *annotation,
                                      p4configv1::StructuredAnnotation *structured) {
    INTERNAL_CHECK(annotation->structured, "%1%: not a structured annotation", annotation);
    structured->set_name(annotation->name.name.string());
    if (const auto *exprs = std::get_if<IR::Vector<IR::Expression>>(&annotation->body)) {
        // Returning before the `mutable_` call matters, because that call alone would mark the
        // list as present. An empty body thus leaves only the name set.
        if (exprs->empty()) return;
        auto *list = structured->mutable_expression_list();
        for (const auto *expr : *exprs)
            serializeStructuredExpression(expr, list->add_expressions());
    } else if (const auto *pairs =
                   std::get_if<IR::IndexedVector<IR::NamedExpression>>(&annotation->body)) {
        if (pairs->empty()) return;
        auto *list = structured->mutable_kv_pair_list();
        for (const auto *pair : *pairs) serializeStructuredKVPair(pair, list->add_kv_pairs());
    } else {
        INTERNAL_BUG("Unexpected variant field");
    }
}

// With several annotations of one name, the last usable text wins. Bad ones are reported and
// skipped without discarding the good ones.
std::optional<p4configv1::Documentation> getDocumentation(const IR::IAnnotated *annotated) {
    if (annotated == nullptr) return std::nullopt;
    p4configv1::Documentation doc;
    bool found = false;
    for (const auto *annotation : annotated->getAnnotations()) {
        cstring name = annotation->name.name;
        if (name != briefAnnotation && name != descriptionAnnotation) continue;
        // A structured body is the program's own: anything may stand there.
        const auto *text = firstStringLiteral(annotation);
        if (text == nullptr) {
            error(ErrorType::ERR_INVALID, "%1%: expected a string literal", annotation);
            continue;
        }
        if (!utf8Text(annotation, text->value.string_view())) continue;
        if (name == briefAnnotation)
            doc.set_brief(text->value.string());
        else
            doc.set_description(text->value.string());
        // Set only after a text was accepted, so a node whose texts were all refused gets no
        // documentation message rather than an empty one.
        found = true;
    }
    if (!found) return std::nullopt;
    return doc;
}

void setPreamble(p4configv1::Preamble *preamble, uint32_t id, cstring name, cstring alias,
                 const IR::IAnnotated *annotated) {
    // The sixth argument selects the template overload, so this does not call itself; the filter
    // accepts no name, hence nothing extra is left out.
    setPreamble(preamble, id, name, alias, annotated, [](cstring) { return false; });
}

}  // namespace P4::ControlPlaneAPI::Helpers
