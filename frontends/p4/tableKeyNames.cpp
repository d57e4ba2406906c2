/*
 * Builds the control-plane name of a table key from its expression and stores it as a name
 * annotation. DoTableKeyNames runs a fresh KeyNameGenerator over each key that has no such
 * annotation; the generator names the operands first and joins their names on the way up. A part
 * without a name leaves its parents without one, and the generator remembers the expression to
 * blame. The error is reported before the name is fetched, and a key without a name stays
 * unannotated.
 */
#include "frontends/p4/tableKeyNames.h"

#include <string>

#include "lib/error.h"
#include "lib/log.h"
#include "lib/stringify.h"
#include "lib/written_text.h"

namespace P4 {

using namespace P4::literals;

namespace {

const cstring isValidName = "isValid"_cs;
const cstring validSpelling = "$valid$"_cs;

}  // namespace

cstring KeyNameGenerator::getName(const IR::Expression* e) const {
    auto it = name.find(e);
    return it == name.end() ? cstring() : it->second;
}

void KeyNameGenerator::report() const {
    const auto* expression = unspelled;
    if (expression == nullptr) return;
    // Quoted as written: earlier passes may have renamed what it calls (the
    // copy of a generic function made for its types).
    cstring written = Util::writtenText(expression->srcInfo);
    if (written.isNullOrEmpty())
        ::P4::error(ErrorType::ERR_EXPECTED,
                    "%1%: Complex key expression requires a @name annotation", expression);
    else
        ::P4::error(ErrorType::ERR_EXPECTED,
                    "%2%: Complex key expression requires a @name annotation", expression,
                    written);
}

// Width 0 leaves out the width prefix, so 8w5 is spelled 5; the base is kept, so a hexadecimal
// mask stays hexadecimal.
void KeyNameGenerator::postorder(const IR::Constant* constant) {
    setName(constant, Util::toString(constant->value, 0, false, constant->base));
}

void KeyNameGenerator::postorder(const IR::PathExpression* path) {
    // The name as written: renaming by earlier passes leaves key names alone.
    const IR::ID& id = path->path->name;
    cstring written = id.originalName.isNullOrEmpty() ? id.name : id.originalName;
    setName(path, cstring((path->path->absolute ? "." : "") + written.string()));
}

void KeyNameGenerator::postorder(const IR::Member* member) {
    cstring field = member->member.name;
    if (typeMap != nullptr) {
        const IR::Type* type = typeMap->getType(member->expr, true);
        if ((type->is<IR::Type_Header>() || type->is<IR::Type_HeaderUnion>()) &&
            field == isValidName) {
            // Only the member is respelled here: `h.isValid` becomes `h.$valid$`, and the handler
            // of the call recognises that ending.
            field = validSpelling;
        } else if (const auto* structLike = type->to<IR::Type_StructLike>()) {
            if (const auto* decl = structLike->fields.getDeclaration(field))
                field = decl->externalName();
        }
    }
    // A field name that is absolute replaces the whole prefix.
    if (field.startsWith(".")) {
        // A field with the external name ".foo" gives "foo", whatever stands before the dot in the
        // key.
        setName(member, cstring(field.string().substr(1)));
        return;
    }
    cstring prefix = getName(member->expr);
    // Without a name for the base there is none for the member; the base has been recorded as
    // unspelled by then.
    if (!prefix.isNull()) setName(member, cstring(prefix.string() + "." + field.string()));
}

void KeyNameGenerator::postorder(const IR::ArrayIndex* index) {
    cstring array = getName(index->left), at = getName(index->right);
    if (!array.isNull() && !at.isNull())
        setName(index, cstring(array.string() + "[" + at.string() + "]"));
}

void KeyNameGenerator::postorder(const IR::Slice* slice) {
    cstring e = getName(slice->e0), h = getName(slice->e1), l = getName(slice->e2);
    if (!e.isNull() && !h.isNull() && !l.isNull())
        setName(slice, cstring(e.string() + "[" + h.string() + ":" + l.string() + "]"));
}

void KeyNameGenerator::postorder(const IR::BAnd* mask) {
    cstring a = getName(mask->left), b = getName(mask->right);
    if (!a.isNull() && !b.isNull()) setName(mask, cstring(a.string() + " & " + b.string()));
}

void KeyNameGenerator::postorder(const IR::MethodCallExpression* call) {
    cstring method = getName(call->method);
    if (method.isNull()) return;
    // `h.isValid()` takes the name of its method, `h.$valid$`. Without a type map the member was
    // not respelled, so the same call ends up as one that cannot be spelled.
    if (method.endsWith(validSpelling.string()) && call->arguments->empty()) {
        setName(call, method);
        return;
    }
    cannotSpell(call);
}

const IR::Node* DoTableKeyNames::postorder(IR::KeyElement* element) {
    LOG3("Visiting " << element);
    // A name given in the program wins, and its key may then be an expression that could not be
    // spelled.
    for (const IR::Annotation* a : element->annotations)
        if (a->name.name == IR::Annotation::nameAnnotation) return element;
    KeyNameGenerator generator(typeMap);
    generator.setCalledBy(this);
    element->expression->apply(generator, getChildContext());
    generator.report();
    cstring name = generator.getName(element->expression);
    LOG3("Generated name " << (name.isNull() ? "<null>"_cs : name));
    if (name.isNull()) return element;
    element->annotations.push_back(new IR::Annotation(
        IR::ID(IR::Annotation::nameAnnotation),
        {new IR::StringLiteral(element->expression->srcInfo, name)}, false));
    return element;
}

}  // namespace P4
