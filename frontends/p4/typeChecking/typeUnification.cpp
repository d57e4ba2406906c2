/*
 * Settles one constraint between two types at a time, with the left side as destination and the
 * right side as source. unify first replaces variables that are already bound, then goes by the
 * kinds of the two types: it accepts the pair, pushes constraints over their parts on the solver,
 * or reports an error and returns false. The solver holds the pending constraints and the
 * substitution, so true means no conflict at this level, while the pushed parts may still fail
 * later. Call sites go to unifyCall, function types to unifyFunctions, and parsers, controls and
 * packages to unifyBlocks, which reduces them to method types and hands these to unifyFunctions.
 */
#include "frontends/p4/typeChecking/typeUnification.h"

#include <string>
#include <unordered_map>
#include <vector>

#include "frontends/common/qzm_context.h"
#include "frontends/p4/typeChecking/typeConstraints.h"
#include "frontends/p4/typeChecking/typeMap.h"
#include "lib/exceptions.h"
#include "lib/log.h"
#include "lib/ordered_set.h"
#include "lib/written_text.h"

namespace P4 {

namespace {

/// A constraint of `c`'s class over (a, b), derived from `c`, on the stack.
void derive(TypeConstraints* solver, const BinaryConstraint* c, const IR::Type* a,
            const IR::Type* b) {
    // Going through create keeps the class, so an implicit cast that is allowed for the whole pair
    // is still allowed for its parts.
    solver->add(c->create(a, b));
}

/// An equality derived from `c`, whatever `c`'s class.
void deriveEquality(TypeConstraints* solver, const BinaryConstraint* c, const IR::Type* a,
                    const IR::Type* b) {
    // The dots of an initializer are bound this way: even below a constraint that allows casts,
    // they must be exactly the fragment built for them.
    solver->add(new EqualityConstraint(a, b, c));
}

// Passes no message of its own and leaves the wording to the constraint. Places that know more
// about the pair attach a text with setError or call reportError with a format.
bool fail(TypeConstraints* solver, const BinaryConstraint* c) {
    return c->reportError(solver->getSolution());
}

/// An argument may be left out for an optional or defaulted parameter.
bool mayBeOmitted(const IR::Parameter* p) {
    if (p->defaultValue != nullptr) return true;
    for (const IR::Annotation* a : p->annotations)
        if (a->name.name == IR::Annotation::optionalAnnotation) return true;
    return false;
}

bool isNamed(const IR::ArgumentInfo* info) { return !info->argument->name.name.isNullOrEmpty(); }

/// Where a message about an argument points.
Util::SourceInfo positionOf(const IR::ArgumentInfo* info) {
    return info->srcInfo.isValid() ? info->srcInfo : info->argument->srcInfo;
}

}  // namespace

// Both pointers are only borrowed: they are kept as given and not deleted here, so they must
// outlive this object.
TypeUnification::TypeUnification(TypeConstraints* solver, const TypeMap* typeMap)
    : solver(solver), typeMap(typeMap) {
    INTERNAL_CHECK(solver != nullptr, "Null solver");
    INTERNAL_CHECK(typeMap != nullptr, "Null typeMap");
}

bool TypeUnification::containsDots(const IR::Type_StructLike* type) {
    // Only the last field counts. True also implies at least one field, which the callers rely on
    // when they compute n - 1 for the number of elements in front of the dots.
    return !type->fields.empty() && type->fields.back()->type->is<IR::Type_Any>();
}

bool TypeUnification::containsDots(const IR::Type_BaseList* type) {
    return !type->components.empty() && type->components.back()->is<IR::Type_Any>();
}

// The cases are tried from top to bottom and the first that applies decides, so their order is
// part of the behaviour: wildcards, for instance, are accepted before the destination's kind is
// looked at.
bool TypeUnification::unify(const BinaryConstraint* constraint) {
    const IR::Type* dest = constraint->left;
    const IR::Type* src = constraint->right;
    INTERNAL_CHECK(dest != nullptr, "Null dest");
    INTERNAL_CHECK(src != nullptr, "Null src");
    LOG3("Unifying " << dest << " with " << src);

    // A literal bound to a new type's underlying type, by an earlier
    // constraint of the same call, may still be cast to the new type.
    bool literal = src->is<IR::Type_InfInt>();
    // Bound variables are replaced before the shapes are inspected, or a variable already known to
    // be bit<8> would be treated as open. The flag above has to be read first: after this step a
    // bound literal shows up as the type it was bound to. A null result ends the attempt with
    // false.
    if (src->is<IR::ITypeVar>()) {
        src = solver->replaceKnownBindings(src, constraint);
        if (src == nullptr) return false;
    }
    if (dest->is<IR::ITypeVar>()) {
        dest = solver->replaceKnownBindings(dest, constraint);
        if (dest == nullptr) return false;
    }
    // The rules that read the constraint itself see the replaced sides.
    const BinaryConstraint* c = constraint;
    // Builds the constraint over the replaced sides only when it is needed. The lambda captures by
    // reference and updates c, so a second call finds the sides equal and creates nothing.
    // unifyCall and unifyFunctions need it because they read c->left and c->right instead of dest
    // and src.
    auto current = [&]() {
        if (c->left != dest || c->right != src) c = c->create(dest, src);
        return c;
    };

    const auto* destSpec = dest->to<IR::Type_SpecializedCanonical>();
    const auto* srcSpec = src->to<IR::Type_SpecializedCanonical>();
    if (destSpec && srcSpec) {
        // Checked before anything is pushed, because the loop below indexes both lists with the
        // size of the first.
        if (destSpec->arguments->size() != srcSpec->arguments->size()) {
            // The lists as a program writes them: <bit<8>>, <H, M>.
            auto written = [](const IR::Vector<IR::Type>* arguments) {
                std::string text = "<";
                for (size_t i = 0; i < arguments->size(); ++i)
                    text += (i ? ", " : "") + arguments->at(i)->toString().string();
                return cstring(text + ">");
            };
            return c->reportError(solver->getSolution(),
                                  "Type argument lists %1% and %2% have different lengths",
                                  written(destSpec->arguments), written(srcSpec->arguments));
        }
        // S<bit<8>, T> against S<bit<8>, H> yields three constraints: S with S, bit<8> with
        // bit<8>, and T with H.
        derive(solver, c, destSpec->baseType, srcSpec->baseType);
        for (size_t i = 0; i < destSpec->arguments->size(); ++i)
            derive(solver, c, destSpec->arguments->at(i), srcSpec->arguments->at(i));
        return true;
    }
    // With a specialized type on one side only, its substituted form, in which the arguments have
    // taken the place of the parameters, is compared with the other side as it stands. The next
    // case mirrors this.
    if (destSpec) {
        derive(solver, c, destSpec->substituted, src);
        return true;
    }
    if (srcSpec) {
        derive(solver, c, dest, srcSpec->substituted);
        return true;
    }

    // Pairs the type map already finds equivalent are finished here, so the cases below deal with
    // pairs that differ by that test.
    if (typeMap->equivalent(dest, src, false)) return true;
    if (literal && !src->is<IR::Type_InfInt>() && dest->is<IR::Type_Newtype>() &&
        c->is<CanBeImplicitlyCastConstraint>()) {
        const IR::Type* underlying = dest;
        // Peels nested new types. With `type bit<8> A; type A B;`, a literal already bound to
        // bit<8> that now meets B walks from B to A to bit<8>, and the pair pushed is bit<8> with
        // bit<8>. A type without an entry in the map is used as it is, and the loop ends at the
        // first type that is not a new type.
        while (const auto* nt = underlying->to<IR::Type_Newtype>()) {
            const IR::Type* named = typeMap->getTypeType(nt->type, false);
            underlying = named != nullptr ? named : nt->type;
        }
        derive(solver, c, underlying, src);
        return true;
    }
    // Don't care fits any type here, whatever the direction of the parameter it is passed to. The
    // limit to out parameters is therefore enforced in unifyCall, before a constraint is made.
    if (src->is<IR::Type_Dontcare>() || dest->is<IR::Type_Dontcare>()) return true;
    // `{#}` inside an initializer takes the type of its place, a header or
    // a header union, when the initializer is converted to the target.
    if (src->is<IR::Type_Unknown>() && c->is<CanBeImplicitlyCastConstraint>() &&
        (dest->is<IR::Type_Header>() || dest->is<IR::Type_HeaderUnion>()))
        return true;

    // The pair pushed is the same as the one received. What has changed is that the Any type is
    // now registered as a variable, so the solver may bind it when it takes up the pair again.
    if (src->is<IR::Type_Any>()) {
        solver->addUnifiableTypeVariable(src->to<IR::ITypeVar>());
        derive(solver, c, dest, src);
        return true;
    }
    if (dest->is<IR::Type_Any>()) {
        solver->addUnifiableTypeVariable(dest->to<IR::ITypeVar>());
        derive(solver, c, dest, src);
        return true;
    }

    // A parser, control or package type is expected. The source may be such a type or a container,
    // which is then judged by its own type.
    if (dest->is<IR::Type_ArchBlock>()) {
        if (const auto* container = src->to<IR::IContainer>()) {
            // A container that is its own type must not take this branch: it would derive the very
            // constraint being handled, over and over.
            if (container->getType() != src) {
                derive(solver, c, dest, container->getType());
                return true;
            }
        }
        if (src->is<IR::Type_ArchBlock>()) return unifyBlocks(c->create(dest, src));
        return fail(solver, c);
    }

    // The source is either a call site, with arguments and a result type, or another function
    // type, in which case the return types are compared too (false).
    if (dest->is<IR::Type_MethodBase>()) {
        if (src->is<IR::Type_MethodCall>()) return unifyCall(current());
        if (src->is<IR::Type_MethodBase>()) return unifyFunctions(current(), false);
        return c->reportError(solver->getSolution(),
                              "Cannot unify non-function type '%1%' to function type '%2%'", src,
                              dest);
    }

    if (const auto* destList = dest->to<IR::Type_BaseList>()) {
        const auto* srcList = src->to<IR::Type_BaseList>();
        if (srcList == nullptr) return fail(solver, c);
        size_t n = srcList->components.size();
        // Without dots the sizes must be equal. With dots, {a, b, ...} has n = 3 and given = 2, so
        // it fits a destination of two or more components.
        bool dots = containsDots(srcList);
        // Dots stand for none or more components; those given must fit.
        size_t given = dots ? n - 1 : n;
        if (dots ? given > destList->components.size() : given != destList->components.size())
            return c->reportError(solver->getSolution(), "Tuples with different sizes %1% vs %2%",
                                  destList->components.size(), given);
        if (!dots) {
            for (size_t i = 0; i < n; ++i)
                derive(solver, c, destList->components.at(i), srcList->components.at(i));
            return true;
        }
        // Splits the destination at the dots. Four components against {a, b, ...} give i = 0 and 1
        // to the explicit elements, and i = 2 and 3 to the fragment. If the explicit elements use
        // up the destination, the fragment is an empty list.
        IR::Vector<IR::Type> remaining;
        for (size_t i = 0; i < destList->components.size(); ++i) {
            if (i + 1 < n)
                derive(solver, c, destList->components.at(i), srcList->components.at(i));
            else
                remaining.push_back(destList->components.at(i));
        }
        // The dots are bound even when nothing remains, so that their type variable does not stay
        // open.
        deriveEquality(solver, c, srcList->components.back(),
                       new IR::Type_Fragment(new IR::Type_List(remaining)));
        return true;
    }

    // A list initializer is matched with the fields by position, a struct-like source by field
    // name.
    if (dest->is<IR::Type_Struct>() || dest->is<IR::Type_Header>()) {
        const auto* destStruct = dest->to<IR::Type_StructLike>();
        if (const auto* srcList = src->to<IR::Type_List>()) {
            size_t n = srcList->components.size();
            bool dots = containsDots(srcList);
            size_t given = dots ? n - 1 : n;
            if (dots ? given > destStruct->fields.size() : given != destStruct->fields.size())
                return c->reportError(solver->getSolution(),
                                      "Number of fields %1% in initializer %2% is different than "
                                      "number of fields %3% in '%4%'",
                                      given, srcList, destStruct->fields.size(), destStruct);
            if (!dots) {
                for (size_t i = 0; i < n; ++i)
                    derive(solver, c, destStruct->fields.at(i)->type, srcList->components.at(i));
                return true;
            }
            // Whole fields are kept here, not just their types as for tuples, so the fragment
            // bound to the dots still knows which fields it stands for.
            IR::IndexedVector<IR::StructField> remaining;
            for (size_t i = 0; i < destStruct->fields.size(); ++i) {
                const IR::StructField* field = destStruct->fields.at(i);
                if (i + 1 < n)
                    derive(solver, c, field->type, srcList->components.at(i));
                else
                    remaining.push_back(field);
            }
            deriveEquality(
                solver, c, srcList->components.back(),
                new IR::Type_Fragment(new IR::Type_UnknownStruct(destStruct->name, remaining)));
            return true;
        }
        if (const auto* srcStruct = src->to<IR::Type_StructLike>()) {
            // Differing names are refused only under strictStruct, and an UnknownStruct on either
            // side is exempt. In the remaining cases the names of the two types play no part and
            // the fields decide.
            if (typeMap->strictStruct && destStruct->name.name != srcStruct->name.name &&
                !destStruct->is<IR::Type_UnknownStruct>() &&
                !srcStruct->is<IR::Type_UnknownStruct>())
                return c->reportError(solver->getSolution(), "Cannot unify '%1%' with '%2%'",
                                      srcStruct->name, destStruct->name);
            bool dotsDest = containsDots(destStruct);
            bool dotsSrc = containsDots(srcStruct);
            // With dots on both sides neither type lists its fields completely, so nothing could
            // tell which fields the dots stand for.
            if (dotsDest && dotsSrc)
                return c->reportError(
                    solver->getSolution(),
                    "Cannot unify %1% and %2% both of which contain unspecified fields", destStruct,
                    srcStruct);
            // The dots stand only for fields the initializer does not name:
            // a name the destination lacks is reported at that component,
            // before the dots are filled in and hide it in a count of fields.
            if (dotsSrc) {
                // For a destination with fields a and b, the source {a, c, ...} is stopped here at
                // c. The dots field itself is skipped, since the destination is not expected to
                // have a field of that name.
                for (const IR::StructField* field : srcStruct->fields) {
                    if (field->name.name == "..." ||
                        destStruct->fields.getDeclaration<IR::StructField>(field->name.name))
                        continue;
                    ::P4::error(ErrorType::ERR_TYPE_ERROR, "Field %1% is not a member of %2%",
                                field->name, destStruct->toString());
                    return false;
                }
            }
            // Equal counts let the loop below look at the destination's fields alone. If each of
            // them finds a source field of its name, no source field can be left over. Fields a, b
            // against a, c pass this test and then fail at b.
            if (destStruct->fields.size() != srcStruct->fields.size() && !dotsDest && !dotsSrc)
                return c->reportError(solver->getSolution(),
                                      "Number of fields %1% in initializer different than number "
                                      "of fields in structure %2%: %3% to %4%",
                                      srcStruct->fields.size(), destStruct->fields.size(),
                                      srcStruct, destStruct);
            IR::IndexedVector<IR::StructField> remaining;
            // The lookup is by name, so an initializer may list its fields in another order than
            // the declaration.
            for (const IR::StructField* field : destStruct->fields) {
                const auto* srcField =
                    srcStruct->fields.getDeclaration<IR::StructField>(field->name.name);
                if (srcField != nullptr) {
                    // The message is attached to the derived constraint because the mismatch shows
                    // only when the solver takes it up, and by then the field and the struct would
                    // not be known.
                    auto* derived = c->create(field->type, srcField->type);
                    derived->setError(
                        "Type of initializer '%1%' does not match type '%2%' of field '%3%' in "
                        "'%4%'",
                        {srcField->type, field->type, field, destStruct});
                    solver->add(derived);
                } else if (dotsSrc) {
                    // A field not named in the source is left to the dots. Without dots it is an
                    // error.
                    remaining.push_back(field);
                } else {
                    return c->reportError(solver->getSolution(), "No initializer for field %1%",
                                          field);
                }
            }
            if (dotsSrc) {
                const auto* dotsField = srcStruct->fields.getDeclaration<IR::StructField>("..."_cs);
                INTERNAL_CHECK(dotsField != nullptr, "Null dotsField");
                // Here the fragment takes the source's name, whereas a list initializer, which has
                // none, uses the destination's.
                deriveEquality(
                    solver, c, dotsField->type,
                    new IR::Type_Fragment(new IR::Type_UnknownStruct(srcStruct->name, remaining)));
            }
            return true;
        }
        return fail(solver, c);
    }

    if (dest->is<IR::Type_Base>()) {
        // A literal without a width is registered as a variable and the pair pushed again, so that
        // the solver can bind the literal to the destination's width.
        if (dest->is<IR::Type_Bits>() && src->is<IR::Type_InfInt>()) {
            solver->addUnifiableTypeVariable(src->to<IR::ITypeVar>());
            derive(solver, c, dest, src);
            return true;
        }
        // A serializable enum may stand for its underlying type only where an implicit cast is
        // allowed. An `enum bit<8>` passed to bit<8> compares bit<8> with bit<8> and is accepted;
        // passed to bit<16> it fails. The recursion answers at once instead of going through the
        // solver.
        if (const auto* serEnum = src->to<IR::Type_SerEnum>()) {
            if (c->is<CanBeImplicitlyCastConstraint>() && dest->is<IR::Type_Bits>())
                return unify(c->create(typeMap->getTypeType(serEnum->type, true), dest));
        }
        // Base types have no parts to derive from, so they must be equal as they are: bit<8> and
        // int<8> do not unify.
        if (src->is<IR::Type_Base>() && *src == *dest) return true;
        return fail(solver, c);
    }

    if (dest->is<IR::Type_Declaration>() && src->is<IR::Type_Declaration>()) {
        // Two declared types that reach this point agree when they have the same name; their
        // members are not compared.
        if (dest->to<IR::Type_Declaration>()->name.name ==
            src->to<IR::Type_Declaration>()->name.name)
            return true;
        return fail(solver, c);
    }

    if (const auto* destArray = dest->to<IR::Type_Array>()) {
        // A stack of unknown size was reported by the equivalence test.
        if (!destArray->sizeKnown()) return fail(solver, c);
        size_t size = destArray->getSize();
        if (const auto* srcArray = src->to<IR::Type_Array>()) {
            if (!srcArray->sizeKnown()) return fail(solver, c);
            // Sizes belong to the type and are compared here; only the element types go on to the
            // solver.
            if (srcArray->getSize() != size)
                return c->reportError(
                    solver->getSolution(),
                    "cannot unify header stack '%1%' and '%2%' since they have different sizes",
                    destArray, srcArray);
            derive(solver, c, destArray->elementType, srcArray->elementType);
            return true;
        }
        if (const auto* srcList = src->to<IR::Type_List>()) {
            size_t n = srcList->components.size();
            bool dots = containsDots(srcList);
            // With dots, the explicit elements (all but the last) must fit.
            bool fits = dots ? n - 1 <= size : n == size;
            if (!fits)
                return c->reportError(solver->getSolution(),
                                      "Number of components %1% in initializer %2% is different "
                                      "than stack size %3%",
                                      n, srcList, size);
            size_t explicitCount = dots ? n - 1 : n;
            // Each explicit element is checked against the one element type of the stack.
            for (size_t i = 0; i < explicitCount; ++i)
                derive(solver, c, destArray->elementType, srcList->components.at(i));
            if (dots) {
                // Counts the elements the dots stand for. Size 4 with {a, b, ...} has n = 3 and
                // leaves 4 - 3 + 1 = 2. With size 2 the subtraction wraps around in size_t, but
                // adding 1 brings it back to 0, and the check above keeps n from being larger than
                // that.
                auto* rest = new IR::Constant(big_int(size - n + 1), 10);
                deriveEquality(
                    solver, c, srcList->components.back(),
                    new IR::Type_Fragment(new IR::Type_Array(destArray->elementType, rest)));
            }
            return true;
        }
        return fail(solver, c);
    }

    if (dest->is<IR::Type_P4List>() && src->is<IR::Type_P4List>()) {
        derive(solver, c, dest->to<IR::Type_P4List>()->elementType,
               src->to<IR::Type_P4List>()->elementType);
        return true;
    }

    // Reached by destinations of a kind not handled above, and by declared or list types whose
    // source is of another kind.
    return fail(solver, c);
}

// Pairs each argument with a parameter and pushes one constraint per pair, along with those for
// the result and for explicit type arguments. Problems with names, counts and directions are
// reported here at once; the types themselves are judged later by the solver.
bool TypeUnification::unifyCall(const BinaryConstraint* c) {
    const auto* dest = c->left->to<IR::Type_MethodBase>();
    INTERNAL_CHECK(dest != nullptr, "Null dest");
    const auto* src = c->right->to<IR::Type_MethodCall>();
    INTERNAL_CHECK(src != nullptr, "Null src");
    const TypeVariableSubstitution* subst = solver->getSolution();
    LOG3("Unifying function " << dest << " with caller " << src);

    // The callee's type parameters must be registered so that the arguments can bind them: calling
    // f<T>(in T x) with a bit<8> value binds T to bit<8>.
    for (const IR::Type_Var* tv : dest->typeParameters->parameters)
        solver->addUnifiableTypeVariable(tv);

    if (dest->returnType != nullptr) {
        auto* result = c->create(dest->returnType, src->returnType);
        result->setError("Return type '%1%' cannot be used for '%2%'",
                         {dest->returnType, src->returnType});
        solver->add(result);
    } else {
        // A callee without a return type is treated as returning void.
        auto* result = c->create(IR::Type_Void::get(), src->returnType);
        result->setError("Return type is '%1%' instead of 'void'", {src->returnType});
        solver->add(result);
    }
    // The call's result type is a variable too. It gets its value from the constraint just pushed.
    solver->addUnifiableTypeVariable(src->returnType);

    const auto& params = dest->parameters->parameters;
    // Only an excess is decided here. Too few arguments may still be fine, as the remaining
    // parameters can be optional or have defaults.
    if (src->arguments->size() > params.size())
        return c->reportError(subst, "%1%: %2% arguments supplied while %3% are expected", dest,
                              src->arguments->size(), params.size());

    // In declaration order, so that the parameter reported missing is the
    // same on every run.
    ordered_set<const IR::Parameter*> unbound(params.begin(), params.end());
    // Remembers which argument took each parameter, so a second claim can be reported with both. A
    // parameter is either in unbound or a key here, never both.
    std::unordered_map<const IR::Parameter*, const IR::ArgumentInfo*> boundBy;
    size_t cursor = 0;
    // The first argument sets the style of the call; a mix is blamed on the argument that departs
    // from it.
    bool firstNamed = !src->arguments->empty() && isNamed(src->arguments->front());

    for (const IR::ArgumentInfo* a : *src->arguments) {
        bool named = isNamed(a);
        const IR::Parameter* p = nullptr;
        if (named) {
            const IR::ID& name = a->argument->name;
            const IR::IDeclaration* decl = dest->parameters->getDeclByName(name.name);
            p = decl ? decl->to<IR::Parameter>() : nullptr;
            if (p == nullptr) return c->reportError(subst, "No parameter named '%1%'", name);
        } else {
            if (cursor >= params.size())
                return c->reportError(subst, "Too many arguments for call");
            p = params.at(cursor);
        }

        auto it = unbound.find(p);
        if (it == unbound.end()) {
            // A parameter bound twice: by two arguments of one name, or by
            // a named and a positional argument.
            const IR::ArgumentInfo* earlier = boundBy.at(p);  // bound here before
            if (named && isNamed(earlier))
                return c->reportError(subst, "%1% and %2%: same argument name", earlier->argument,
                                      a->argument);
            // For parameters a, b, c and the call f(x, b = y, z), the third argument falls on b,
            // which is taken. It is positional like the first, so the earlier b = y is blamed. In
            // f(x, a = y) the second argument itself is the odd one.
            const IR::ArgumentInfo* culprit = named == firstNamed ? earlier : a;
            return c->reportError(
                subst, "%1%: either all or none of the arguments of a call must be named",
                culprit->argument);
        }
        unbound.erase(it);
        boundBy.emplace(p, a);

        IR::Direction direction = p->direction;
        // Has to be tested before the constraint is made, since unify accepts don't care against
        // every type.
        if (a->type->is<IR::Type_Dontcare>()) {
            if (direction != IR::Direction::Out)
                return c->reportError(subst,
                                      "%1%: don't care argument is only allowed for out parameters",
                                      positionOf(a));
        }
        // Used for parameters with a direction. A directionless parameter skips it, which is how
        // an extern instance can be passed.
        auto externCheck = [&]() {
            if (p->type->is<IR::Type_Extern>())
                return c->reportError(subst, "%1%: extern values cannot be passed in/out/inout", p);
            return true;
        };
        // `{#}` given by value to a header or header union takes the
        // parameter's type when the argument is converted; it has none to
        // unify before.
        if ((direction == IR::Direction::In || direction == IR::Direction::None) &&
            a->type->is<IR::Type_Unknown>() && a->argument->expression->is<IR::Invalid>() &&
            (p->type->is<IR::Type_Header>() || p->type->is<IR::Type_HeaderUnion>())) {
            // The position is used up even though no constraint is pushed. Otherwise the next
            // positional argument would fall on the same, already bound parameter and be reported
            // as a mix of styles.
            if (!named) ++cursor;
            continue;
        }
        BinaryConstraint* r = nullptr;
        switch (direction) {
            case IR::Direction::Out:
            case IR::Direction::InOut:
                // Quoted as written: the position alone prints no text.
                if (!a->leftValue)
                    return c->reportError(
                        subst, "%1%%2%: Read-only value used for out/inout parameter '%3%'",
                        positionOf(a), Util::writtenText(positionOf(a)), p);
                if (!externCheck()) return false;
                // Out and inout keep the class of the call's constraint. In and directionless
                // parameters use the implicit cast constraint instead, so an enum over bit<8> can
                // be given to an `in bit<8>` parameter.
                r = c->create(p->type, a->type);
                break;
            case IR::Direction::In:
                if (!externCheck()) return false;
                r = new CanBeImplicitlyCastConstraint(p->type, a->type, c);
                break;
            case IR::Direction::None:
                // Quoted as written: the argument holds the casts checking
                // gave its constants.
                if (!a->compileTimeConstant) {
                    cstring text = Util::writtenText(positionOf(a));
                    // Without source text the argument is printed instead, so the message does not
                    // lose its subject.
                    if (text.isNullOrEmpty())
                        return c->reportError(subst,
                                              "%1%: argument used for directionless parameter "
                                              "'%2%' must be a compile-time constant",
                                              a->argument, p);
                    return c->reportError(subst,
                                          "%1%%2%: argument used for directionless parameter "
                                          "'%3%' must be a compile-time constant",
                                          positionOf(a), text, p);
                }
                r = new CanBeImplicitlyCastConstraint(p->type, a->type, c);
                break;
        }
        r->setError("Type of argument '%1%' (%2%) does not match type of parameter '%3%' (%4%)",
                    {a, a->type, p, p->type});
        // Quoted as written: an argument folded before typing prints as the
        // constant.
        if (!QZMContext::inputIsP4_14() && a->argument->expression->is<IR::Constant>())
            r->writtenFirst = positionOf(a);
        solver->add(r);
        // Counts positional arguments only; a named one does not use up a position.
        if (!named) ++cursor;
    }

    // What is left received no argument. The set keeps declaration order, so the first parameter
    // that cannot be omitted is the one reported.
    for (const IR::Parameter* p : unbound)
        if (!mayBeOmitted(p))
            return c->reportError(subst, "%1%: No argument supplied for parameter", p);

    const auto& typeArguments = *src->typeArguments;
    // No explicit type arguments means that the parameters' types are inferred from the
    // constraints pushed above. A partial list is refused below.
    if (typeArguments.empty()) return true;
    const auto& typeParameters = dest->typeParameters->parameters;
    if (typeArguments.size() != typeParameters.size())
        return c->reportError(subst,
                              "%1%: %2% type parameters expected, but %3% type arguments supplied",
                              dest, typeParameters.size(), typeArguments.size());
    for (size_t i = 0; i < typeArguments.size(); ++i) {
        // The type argument is on the left and the type parameter on the right: f<bit<8>>(x)
        // pushes bit<8> with T, next to what the argument x says about T.
        auto* derived = c->create(typeArguments.at(i), typeParameters.at(i));
        derived->setError("Type parameter '%1%' substituted with type argument '%2%'",
                          {typeParameters.at(i), typeArguments.at(i)});
        solver->add(derived);
    }
    return true;
}

// Parameters are paired by position and their names are ignored. The flag drops only the
// comparison of the return types; whether both functions have one is checked in either case.
bool TypeUnification::unifyFunctions(const BinaryConstraint* c, bool ignoreReturnTypes) {
    const auto* dest = c->left->to<IR::Type_MethodBase>();
    INTERNAL_CHECK(dest != nullptr, "Null dest");
    const auto* src = c->right->to<IR::Type_MethodBase>();
    INTERNAL_CHECK(src != nullptr, "Null src");
    LOG3("Unifying functions " << dest << " with " << src);

    // Both functions may be generic, so the type parameters of either side may be bound.
    for (const IR::Type_Var* tv : dest->typeParameters->parameters)
        solver->addUnifiableTypeVariable(tv);
    for (const IR::Type_Var* tv : src->typeParameters->parameters)
        solver->addUnifiableTypeVariable(tv);

    if ((dest->returnType == nullptr) != (src->returnType == nullptr))
        return c->reportError(solver->getSolution(),
                              "Cannot unify functions with different return types '%1%' and "
                              "'%2%'",
                              dest, src);
    if (dest->returnType != nullptr && !ignoreReturnTypes)
        derive(solver, c, dest->returnType, src->returnType);

    const auto& destParams = dest->parameters->parameters;
    const auto& srcParams = src->parameters->parameters;
    // Runs over the longer list. Parameters beyond the shorter one are tolerated on either side if
    // they may be omitted: (a, b) unifies with (a, b, @optional c), but not with (a, b, c).
    size_t count = std::max(destParams.size(), srcParams.size());
    for (size_t i = 0; i < count; ++i) {
        if (i < destParams.size() && i < srcParams.size()) {
            const IR::Parameter* dp = destParams.at(i);
            const IR::Parameter* sp = srcParams.at(i);
            // Directions must be identical; `in` does not stand in for a directionless parameter.
            if (dp->direction != sp->direction)
                return c->reportError(solver->getSolution(),
                                      "Cannot unify '%1%' parameter '%2%' with '%3%' parameter "
                                      "'%4%' because they have different directions",
                                      IR::directionToString(sp->direction), sp,
                                      IR::directionToString(dp->direction), dp);
            derive(solver, c, dp->type, sp->type);
            continue;
        }
        const IR::Parameter* extra = i < destParams.size() ? destParams.at(i) : srcParams.at(i);
        if (!mayBeOmitted(extra))
            return c->reportError(
                solver->getSolution(),
                "Cannot unify functions with different number of arguments: %1% to %2%", src, dest);
    }
    return true;
}

bool TypeUnification::unifyBlocks(const BinaryConstraint* c) {
    const auto* dest = c->left->to<IR::Type_ArchBlock>();
    INTERNAL_CHECK(dest != nullptr, "Null dest");
    const auto* src = c->right->to<IR::Type_ArchBlock>();
    INTERNAL_CHECK(src != nullptr, "Null src");
    LOG3("Unifying blocks " << dest << " with " << src);

    // Keeps a parser from unifying with a control or a package, even if their signatures agree.
    if (dest->node_type_name() != src->node_type_name()) return fail(solver, c);

    for (const IR::Type_Var* tv : dest->typeParameters->parameters)
        solver->addUnifiableTypeVariable(tv);
    for (const IR::Type_Var* tv : src->typeParameters->parameters)
        solver->addUnifiableTypeVariable(tv);

    if (const auto* destPackage = dest->to<IR::Type_Package>()) {
        const auto* srcPackage = src->to<IR::Type_Package>();
        // Packages have to carry the same name, and then their constructor parameters are compared
        // without the return types.
        if (destPackage->name.name != srcPackage->name.name) return fail(solver, c);
        return unifyFunctions(c->create(destPackage->getConstructorMethodType(),
                                        srcPackage->getConstructorMethodType()),
                              true);
    }
    // For parsers and controls only the apply signatures count, not the names. A control
    // Ingress(inout H h) can thus fill a place declared as a control type of another name whose
    // apply method has a matching parameter.
    if (const auto* destApply = dest->to<IR::IApply>()) {
        const auto* srcApply = src->to<IR::IApply>();
        return unifyFunctions(
            c->create(destApply->getApplyMethodType(), srcApply->getApplyMethodType()), false);
    }
    return fail(solver, c);
}

}  // namespace P4
