// The well-known annotation names, the editing of annotation lists and the
// external names that "name" annotations give declarations.

#include "ir/annotations.h"

#include "lib/enumerator.h"
#include "lib/error.h"
#include "lib/exceptions.h"

namespace P4::IR {

// optionalAnnotation is defined with the class.
const cstring Annotation::nameAnnotation = "name"_cs;
// A name added here must match the spelling in programs exactly, since the functions below compare
// whole names: "maxlength" would not match "max_length".
const cstring Annotation::tableOnlyAnnotation = "tableonly"_cs;
const cstring Annotation::defaultOnlyAnnotation = "defaultonly"_cs;
const cstring Annotation::atomicAnnotation = "atomic"_cs;
const cstring Annotation::hiddenAnnotation = "hidden"_cs;
const cstring Annotation::lengthAnnotation = "length"_cs;
const cstring Annotation::maxLengthAnnotation = "max_length"_cs;
const cstring Annotation::pkginfoAnnotation = "pkginfo"_cs;
const cstring Annotation::deprecatedAnnotation = "deprecated"_cs;
const cstring Annotation::synchronousAnnotation = "synchronous"_cs;
const cstring Annotation::pureAnnotation = "pure"_cs;
const cstring Annotation::noSideEffectsAnnotation = "noSideEffects"_cs;
const cstring Annotation::noWarnAnnotation = "noWarn"_cs;
const cstring Annotation::matchAnnotation = "match"_cs;
const cstring Annotation::fieldListAnnotation = "field_list"_cs;
const cstring Annotation::debugLoggingAnnotation = "__debug"_cs;
const cstring Annotation::disableOptimizationAnnotation = "disable_optimization"_cs;
const cstring Annotation::inlinedFromAnnotation = "inlinedFrom"_cs;
const cstring Annotation::likelyAnnotation = "likely"_cs;
const cstring Annotation::unlikelyAnnotation = "unlikely"_cs;

namespace {

// Shared by the overloads that take a bare name, so that both build the same kind of node.
const Annotation* makeAnnotation(cstring name, const Expression* expr, bool structured) {
    return new Annotation(ID(name), expr, structured);
}

// The literal has an empty source position and an unknown type, so a message about it cannot point
// at a program line.
const StringLiteral* makeString(cstring text) {
    return new StringLiteral(Util::SourceInfo(), Type_Unknown::get(), text);
}

// Elements are dereferenced without a test, so the list must hold no null. Only the name counts;
// two annotations with different bodies still match.
bool hasAnnotation(const Vector<Annotation>& annotations, cstring name) {
    for (const Annotation* a : annotations)
        if (a->name.name == name) return true;
    return false;
}

// The iterator moves on by itself only past a kept element, because erase() already returns the
// next one. That is how neighbours with the same name both go: [a, a, b] without a is [b].
void removeAll(Vector<Annotation>& annotations, cstring name) {
    for (auto it = annotations.begin(); it != annotations.end();) {
        if ((*it)->name.name == name)
            it = annotations.erase(it);
        else
            ++it;
    }
}

}  // namespace

// Zero expressions, two or more, or a single one that is not a string literal all end in
// cstring::empty. `error` decides only whether that is reported, so a caller passing false has to
// deal with the empty result itself.
cstring Annotation::getSingleString(bool error) const {
    const Vector<Expression>& exprs = getExpr();
    if (exprs.size() == 1)
        if (const auto* text = exprs.at(0)->to<StringLiteral>()) return text->value;
    if (error) ::P4::error(ErrorType::ERR_INVALID, "%1%: should contain a string", this);
    return cstring::empty;
}

cstring Annotation::getName() const {
    if (name.name != nameAnnotation) INTERNAL_BUG("%1%: Only works on name annotations", this);
    // Not parsed yet: the body is still raw tokens.
    if (body.index() == 0) return name.name;
    // From here the body is no longer raw tokens. A malformed one is reported, and the caller
    // still gets a string back.
    return getSingleString(true);
}

// The sources are tried in a fixed order: a usable "name" annotation, then `replace`, then the
// original name, then the current one. A declaration renamed from x to x_0 thus shows as x, and
// with @name("a.b") as a.b. One that cannot carry annotations ignores `replace`.
cstring IDeclaration::externalName(cstring replace) const {
    // A replacement stands in only where a "name" annotation could have.
    if (const auto* annotated = to<IAnnotated>()) {
        for (const Annotation* a : annotated->getAnnotations()) {
            if (a->name.name != Annotation::nameAnnotation) continue;
            // Only one string is a name. Raw tokens (before the bodies are
            // parsed), a key-value list or another expression give none: the
            // annotation checks refuse them with their own messages, and
            // messages before those checks show the declared name.
            const auto* exprs = std::get_if<Vector<Expression>>(&a->body);
            // An unusable body only skips this annotation: after @name("a", "b"), a later
            // @name("c") still gives c.
            if (exprs == nullptr || exprs->size() != 1) continue;
            if (const auto* text = exprs->at(0)->to<StringLiteral>()) return text->value;
        }
        if (!replace.isNull()) return replace;
    }
    ID declName = getName();
    if (!declName.originalName.isNullOrEmpty()) return declName.originalName;
    return declName.name;
}

// The argument stays as it is; the filtered enumerator is drained by the Vector constructor, which
// keeps the order of the remaining elements.
Vector<Annotation> Annotations::withoutNameAnnotation(const Vector<Annotation>& annotations) {
    auto* kept = annotations.getEnumerator()->where([](const Annotation* const& a) {
        return a->name.name != Annotation::nameAnnotation;
    });
    return Vector<Annotation>(kept);
}

// The new annotation goes to the end, not to the place of the one it replaces: [a, b] with a new a
// becomes [b, a].
void Annotations::addOrReplace(Vector<Annotation>& annotations, const Annotation* annot) {
    removeAll(annotations, annot->name.name);
    annotations.push_back(annot);
}

void Annotations::addOrReplace(Vector<Annotation>& annotations, cstring name,
                               const Expression* expr, bool structured) {
    removeAll(annotations, name);
    annotations.push_back(makeAnnotation(name, expr, structured));
}

// An annotation already there wins even when its body differs from that of `annot`.
void Annotations::addIfNew(Vector<Annotation>& annotations, const Annotation* annot) {
    if (!hasAnnotation(annotations, annot->name.name)) annotations.push_back(annot);
}

void Annotations::addIfNew(Vector<Annotation>& annotations, cstring name, const Expression* expr,
                           bool structured) {
    // The node is allocated only when it is going to be appended.
    if (!hasAnnotation(annotations, name))
        annotations.push_back(makeAnnotation(name, expr, structured));
}

Vector<Annotation> Annotations::maybeAddNameAnnotation(const Vector<Annotation>& annotations,
                                                       cstring name) {
    // The copy shares its annotation nodes with the argument; only the list is new, so the
    // caller's list does not change.
    Vector<Annotation> result(annotations);
    const StringLiteral* text = makeString(name);
    if (!hasAnnotation(result, Annotation::nameAnnotation))
        result.push_back(makeAnnotation(Annotation::nameAnnotation, text, false));
    return result;
}

Vector<Annotation> Annotations::setNameAnnotation(const Vector<Annotation>& annotations,
                                                  cstring name) {
    Vector<Annotation> result(annotations);
    const StringLiteral* text = makeString(name);
    // All earlier "name" annotations go, however many there were: @name("a") @hidden with b
    // becomes @hidden @name("b").
    addOrReplace(result, Annotation::nameAnnotation, text, false);
    return result;
}

}  // namespace P4::IR
