/*
 * Solves type constraints held on a stack. The solver pops one constraint at a time: it binds a
 * free type variable in the solution, pushes the constraint again with the variable's binding in
 * its place, or hands it to the unifier. Variables bound by earlier solvings are replaced before a
 * new binding is made, once those bindings are known to hold no cycle. A derived constraint links
 * to the one it came from, and a failure follows these links to build one report, placed at the
 * program node of the root. Variables and constraints have to be added before solve is called.
 */
#include "frontends/p4/typeChecking/typeConstraints.h"

#include "frontends/common/qzm_context.h"
#include "frontends/p4/typeChecking/typeMap.h"
#include "frontends/p4/typeChecking/typeUnification.h"
#include "lib/error.h"
#include "lib/exceptions.h"
#include "lib/log.h"
#include "lib/written_text.h"

namespace P4 {

// Read and advanced by the constructor alone, so ids follow the order of construction, derived
// constraints included.
int TypeConstraint::crtid = 0;

namespace {

/// The type variables of a tree, each once, in the order first met.
class CollectTypeVariables : public Inspector {
 public:
    // Nothing here filters repeats: an entry is added per visit, so uniqueness rests on the walk
    // entering a shared node once.
    std::vector<const IR::ITypeVar*> variables;

    // Returning false skips the children, so a subtree without variables is cut off at its root
    // and only the paths that lead to a variable are walked.
    bool preorder(const IR::Node* node) override { return containsTypeVariables(node); }

    bool preorder(const IR::Type_Var* tv) override {
        variables.push_back(tv);
        return true;
    }
    bool preorder(const IR::Type_InfInt* tv) override {
        variables.push_back(tv);
        return true;
    }
    bool preorder(const IR::Type_Any* tv) override {
        variables.push_back(tv);
        return true;
    }
};

std::vector<const IR::ITypeVar*> typeVariablesOf(const IR::Type* type) {
    if (!containsTypeVariables(type)) return {};
    CollectTypeVariables collect;
    type->apply(collect);
    // A member is not moved implicitly on return; without the move the vector would be copied.
    return std::move(collect.variables);
}

}  // namespace

// ---- Explain

Explain::Explain(const TypeVariableSubstitution* subst) : subst(subst) {
    INTERNAL_CHECK(subst != nullptr, "Null subst");
    setName("Explain");
}

// Clears the text but keeps explainedVariables. One Explain is applied to several arguments in
// turn, and the caller appends the text after each; without the clearing, the second argument
// would repeat the text of the first.
Visitor::profile_t Explain::init_apply(const IR::Node* node) {
    explanationText.clear();
    return Inspector::init_apply(node);
}

void Explain::postorder(const IR::Type_Var* tv) {
    // The variable is marked before its binding is looked up, so an unbound one is not looked up
    // again either.
    if (!explainedVariables.insert(tv).second) return;
    const IR::Type* bound = subst->getBinding(tv);
    if (bound == nullptr) return;
    explanationText += "Where '" + tv->toString().string() + "' is bound to '" +
                       bound->toString().string() + "'\n";
    // A second visitor walks the bound type, because applying this one again would run init_apply
    // and wipe the text gathered so far. With T bound to tuple<U> and U to bit<8>, the line for T
    // comes first and the line for U follows.
    Explain nested(subst);
    nested.setCalledBy(this);
    bound->apply(nested);
    explanationText += nested.explanationText;
}

// ---- constraint records

void TypeConstraint::setError(std::string_view format,
                              std::initializer_list<const IR::Node*> nodes) {
    // Only stores the format and its nodes. The text is put together in localError, when a failure
    // is reported, so a constraint that holds costs no formatting. More than four nodes is an
    // internal error there.
    messageFormat = cstring(format);
    messageArguments = nodes;
}

std::string TypeConstraint::explain(size_t index, Explain* explainer) const {
    // The apply resets the explainer's text, so what is returned belongs to this argument alone.
    messageArguments.at(index)->apply(*explainer);
    return explainer->explanationText;
}

std::string TypeConstraint::localError(Explain* explainer) const {
    // The empty result tells reportErrorImpl to leave out the heading for this link of the chain.
    if (messageFormat.isNullOrEmpty()) return "";
    size_t count = messageArguments.size();
    if (count > 4) INTERNAL_BUG("Unexpected argument count for error message");
    std::string message;
    // Without arguments the format is not parsed at all, so a percent sign in it stays as it is.
    if (count == 0) {
        message = messageFormat.string();
    } else {
        boost::format fmt(messageFormat.c_str());
        // Each argument as its node prints, the first one as written when
        // its place is known.
        std::vector<Util::QuotedText> a;
        for (const IR::Node* node : messageArguments) {
            // The list is empty only while the first argument is handled, which is what limits
            // writtenFirst to that one.
            cstring text = a.empty() ? Util::writtenText(writtenFirst) : cstring::empty;
            if (!text.isNullOrEmpty())
                a.push_back({writtenFirst, text});
            else if (node != nullptr)
                a.push_back({node->getSourceInfo(), node->toString()});
            else
                a.push_back({Util::SourceInfo(), "<null>"_cs});
        }
        ErrorMessage msg;
        // The number of arguments is known only at run time, while error_helper takes them as
        // separate parameters, so each count needs its own call.
        switch (count) {
            case 1:
                msg = error_helper(fmt, ErrorMessage(), a[0]);
                break;
            case 2:
                msg = error_helper(fmt, ErrorMessage(), a[0], a[1]);
                break;
            case 3:
                msg = error_helper(fmt, ErrorMessage(), a[0], a[1], a[2]);
                break;
            default:
                msg = error_helper(fmt, ErrorMessage(), a[0], a[1], a[2], a[3]);
                break;
        }
        message = msg.toString();
    }
    // The explanations come after the whole message, in argument order. The shared explainer keeps
    // a variable that occurs in two arguments from being explained for both.
    for (size_t i = 0; i < count; ++i) message += explain(i, explainer);
    return message;
}

bool TypeConstraint::reportErrorImpl(const TypeVariableSubstitution* subst,
                                     std::string message) const {
    // One explainer serves the whole chain, so what was explained for a derived constraint is
    // remembered when its parents are reached.
    Explain explainer(subst);
    const IR::Node* o = nullptr;
    for (const TypeConstraint* c = this; c != nullptr; c = c->parentConstraint) {
        std::string local = c->localError(&explainer);
        if (!local.empty()) message += "---- Originating from:\n" + local;
        // Overwritten at each step, so the loop ends with the origin of the root. Derived
        // constraints have a null origin and could not give the report a place.
        o = c->origin;
    }

    // Every line after the first is indented under the quoted origin.
    bool endsWithNewline = !message.empty() && message.back() == '\n';
    // Taken off so that no line of bare indentation follows the last one, and put back afterwards.
    // The text "a\nb\n" becomes "a\n  b\n".
    if (endsWithNewline) message.pop_back();
    std::string indented;
    size_t start = 0;
    while (true) {
        size_t end = message.find('\n', start);
        indented += message.substr(start, end == std::string::npos ? end : end - start);
        if (end == std::string::npos) break;
        indented += "\n  ";
        start = end + 1;
    }
    if (endsWithNewline) indented += "\n";

    INTERNAL_CHECK(o != nullptr, "Null o");
    // An assignment, a loop's range, a cast, an argument and a call are
    // quoted as written: their compiler's form shows the values folded and
    // the casts put in before typing. A call is quoted when the text there
    // is the call (a converted P4_14 program places its calls at other
    // statements).
    cstring written;
    if (QZMContext::inputIsP4_14()) {
        // Its places are the P4_14 program's, which wrote other constructs.
    } else if (o->is<IR::AssignmentStatement>()) {
        written = Util::writtenText(Util::writtenAssignmentAround(o->srcInfo));
    } else if (o->is<IR::Range>()) {
        written = Util::writtenText(o->srcInfo);
    } else if (const auto* cast = o->to<IR::Cast>()) {
        // A cast prints without the brackets of its operand, which reads as
        // another expression ("(bool)x + 1" for "(bool)(x + 1)"); one the
        // compiler put in has no text of its own.
        if (!cast->implicit) written = Util::writtenText(o->srcInfo);
        // Text that does not open with the bracket of the type is dropped, and the node itself is
        // quoted instead.
        if (!written.startsWith("(")) written = cstring::empty;
    } else if (const auto* argument = o->to<IR::Argument>()) {
        written = Util::writtenArgument(argument);
    } else if (const auto* call = o->to<IR::MethodCallExpression>()) {
        written = Util::writtenText(o->srcInfo);
        std::string callee = call->method->toString().string();
        // The size test comes first, as it keeps the index after the callee within the text. For
        // the callee "f", the texts "f(x)" and "f<bit<8>>(x)" are taken, while "foo(x)" is refused
        // because an "o" follows the "f".
        if (written.size() <= callee.size() || written.string().compare(0, callee.size(), callee) ||
            (written[callee.size()] != '(' && written[callee.size()] != '<'))
            written = cstring::empty;
    }
    auto& context = BaseCompileContext::get();
    // Without written text the node is passed and prints itself. With it, the text is passed next
    // to the source position, and only if reportedAt does not already answer yes for that
    // position.
    if (written.isNullOrEmpty())
        context.errorReporter().diagnose(context.getDefaultErrorDiagnosticAction(),
                                         ErrorType::ERR_TYPE_ERROR, "'%1%'", indented.c_str(), o);
    else if (!Util::reportedAt(ErrorType::ERR_TYPE_ERROR, o->srcInfo))
        context.errorReporter().diagnose(context.getDefaultErrorDiagnosticAction(),
                                         ErrorType::ERR_TYPE_ERROR, "'%1%%2%'", indented.c_str(),
                                         o->srcInfo, written);
    // Callers return this directly as their own failed result, as bind does.
    return false;
}

void BinaryConstraint::validate() const {
    // Both constructors run these checks, so they also cover the constraints derived during
    // solving. The null tests have to precede the class tests, which dereference both sides.
    INTERNAL_CHECK(left != nullptr, "Null left");
    INTERNAL_CHECK(right != nullptr, "Null right");
    if (left->is<IR::Type_Name>() || right->is<IR::Type_Name>())
        INTERNAL_BUG("type names should not appear in unification: %1% and %2%", left, right);
}

void EqualityConstraint::dbprint(std::ostream& out) const {
    out << "Constraint:" << IR::dbp(left) << " == " << IR::dbp(right);
}

void CanBeImplicitlyCastConstraint::dbprint(std::ostream& out) const {
    // The sign reads as an assignment: left is the destination, right the source.
    out << "Constraint:" << IR::dbp(left) << " := " << IR::dbp(right);
}

// ---- the constraint set

TypeConstraints::TypeConstraints(const TypeVariableSubstitution* knownBindings,
                                 const TypeMap* typeMap)
    : unification(new TypeUnification(this, typeMap)),
      typeMap(typeMap),
      knownBindings(knownBindings),
      solution(new TypeVariableSubstitution()),
      bindingReplacer(knownBindings, false, false) {
    // The bindings are kept as a pointer and not copied, so they have to outlive this object.
    INTERNAL_CHECK(knownBindings != nullptr, "Null knownBindings");
}

void TypeConstraints::add(const TypeConstraint* constraint) {
    LOG3("Adding constraint " << constraint);
    // The back is solved first, so of two constraints added in a row the second is handled before
    // the first. Duplicates are kept.
    constraints.push_back(constraint);
}

void TypeConstraints::addEqualityConstraint(const IR::Node* source, const IR::Type* left,
                                            const IR::Type* right) {
    // The source node becomes the origin of a constraint without a parent, which is where a
    // failure of anything derived from it is reported.
    add(new EqualityConstraint(left, right, source));
}

void TypeConstraints::addImplicitCastConstraint(const IR::Node* source, const IR::Type* left,
                                                const IR::Type* right) {
    add(new CanBeImplicitlyCastConstraint(left, right, source));
}

void TypeConstraints::addUnifiableTypeVariable(const IR::ITypeVar* tv) {
    LOG3("Adding unifiable type variable " << tv);
    unifiableVariables.insert(tv);
}

bool TypeConstraints::isUnifiableTypeVariable(const IR::Type* type) const {
    // The test ignores the current solution: a variable bound during this solving still counts as
    // unifiable, and solve looks up its binding. One bound by an earlier solving does not count.
    // Type_InfInt and Type_Any qualify by their class, while another variable must have been added
    // with addUnifiableTypeVariable.
    const auto* tv = type->to<IR::ITypeVar>();
    if (tv == nullptr) return false;
    if (knownBindings->getBinding(tv) != nullptr) return false;
    if (type->is<IR::Type_InfInt>() || type->is<IR::Type_Any>()) return true;
    return unifiableVariables.count(tv) != 0;
}

bool TypeConstraints::acyclic(const IR::ITypeVar* tv, std::vector<const IR::ITypeVar*>& path,
                              std::string& cycle) {
    // Depth-first search with three states: absent means not visited, false means on the current
    // path, true means that no cycle can be reached from there.
    auto it = checkedVariables.find(tv);
    if (it != checkedVariables.end()) {
        if (it->second) return true;
        // Still under way: the path from tv's first visit leads back to it.
        size_t from = 0;
        while (path[from] != tv) ++from;
        // With A bound to tuple<B> and B to tuple<A>, the walk meets A again while the path is A,
        // B, and the text becomes "A -> B -> A". Variables that only lead into the cycle lie
        // before `from` and are left out.
        for (size_t i = from; i < path.size(); ++i) cycle += path[i]->toString().string() + " -> ";
        cycle += tv->toString().string();
        return false;
    }
    const IR::Type* bound = knownBindings->getBinding(tv);
    if (bound == nullptr) {
        checkedVariables.emplace(tv, true);
        return true;
    }
    // Marked before the descent; without the mark, a cycle would make the recursion endless.
    checkedVariables.emplace(tv, false);
    path.push_back(tv);
    for (const IR::ITypeVar* inner : typeVariablesOf(bound))
        if (!acyclic(inner, path, cycle)) return false;
    path.pop_back();
    // From now on a chain that reaches this variable stops here, so shared parts of the bindings
    // are walked once.
    checkedVariables[tv] = true;
    return true;
}

const IR::Type* TypeConstraints::replaceKnownBindings(const IR::Type* type,
                                                      const BinaryConstraint* constraint) {
    // The common case hands back the very same node, without a walk of the bindings.
    if (knownBindings->isEmpty() || !containsTypeVariables(type)) return type;
    // The replacer follows chains of bindings to their end; a cycle among
    // the earlier bindings would keep it going forever.
    for (const IR::ITypeVar* tv : typeVariablesOf(type)) {
        std::vector<const IR::ITypeVar*> path;
        std::string cycle;
        if (!acyclic(tv, path, cycle)) {
            constraint->reportError(solution, "Type variable '%1%' is bound in a cycle: %2%", tv,
                                    cycle);
            return nullptr;
        }
    }
    const IR::Node* result = bindingReplacer.substitute(type);
    INTERNAL_CHECK(result != nullptr && result->is<IR::Type>(), "%1%: replacement is not a type",
                   type);
    return result->to<IR::Type>();
}

// A literal takes the bits under a new type or a serializable enum; they
// may be declared through a typedef, known only by its name here.
const IR::Type* TypeConstraints::literalType(const IR::ITypeVar* tv, const IR::Type* type) const {
    // Only a literal's variable looks through the named type. A generic T bound to a newtype keeps
    // the newtype.
    if (!tv->is<IR::Type_InfInt>()) return type;
    auto resolve = [this](const IR::Type* named) {
        // The false allows a missing entry: a type with nothing recorded is then used as it
        // stands.
        const IR::Type* canonical = typeMap->getTypeType(named, false);
        return canonical != nullptr ? canonical : named;
    };
    while (const auto* newtype = type->to<IR::Type_Newtype>()) type = resolve(newtype->type);
    // This follows the loop because a newtype can wrap such an enum. A newtype over an enum of
    // bit<8> first becomes the enum and here bit<8>.
    if (const auto* serEnum = type->to<IR::Type_SerEnum>()) type = resolve(serEnum->type);
    return type;
}

bool TypeConstraints::bind(const BinaryConstraint* constraint, const IR::ITypeVar* tv,
                           const IR::Type* other) {
    const IR::Type* replaced = replaceKnownBindings(other, constraint);
    if (replaced == nullptr) return false;
    // The replacement can lead back to the variable itself, for example when T meets U and U was
    // bound to T earlier. The constraint then holds already, and binding T to itself would make a
    // cycle.
    if (replaced == tv->getNode()) return true;
    LOG3("Binding " << tv << " => " << replaced);
    // The returned text is empty on success. Otherwise it serves as the format of the report, with
    // the variable and the type as its arguments.
    cstring failure = solution->compose(tv, literalType(tv, replaced));
    if (!failure.isNullOrEmpty())
        return constraint->reportError(solution, failure.c_str(), tv, replaced);
    return true;
}

bool TypeConstraints::solve(const BinaryConstraint* constraint) {
    const IR::Type* left = constraint->left;
    const IR::Type* right = constraint->right;
    // The pair is noted before unification is tried, so after a failed solving the list can end
    // with a pair that does not unify.
    if (groundCasts != nullptr && constraint->is<CanBeImplicitlyCastConstraint>() &&
        !left->is<IR::Type_Name>() && !right->is<IR::Type_Name>() &&
        !containsTypeVariables(left) && !containsTypeVariables(right))
        groundCasts->emplace_back(left, right);
    // A literal's type takes only integer types, never a type variable:
    // against a variable that is still free, the variable is bound to it.
    bool literalAgainstVariable = left->is<IR::Type_InfInt>() && right->is<IR::Type_Var>() &&
                                  isUnifiableTypeVariable(right);
    // The left side is tried first, with two exceptions that fall to the branch for the right
    // side. When T meets Type_Any, a Type_Any that is still free is bound to T and not the
    // reverse; the other exception is the literal above.
    if (isUnifiableTypeVariable(left) && !right->is<IR::Type_Any>() && !literalAgainstVariable) {
        // Caught before the lookup, as a bound T on both sides would otherwise be pushed again as
        // its binding against T.
        if (left == right) return true;
        const auto* tv = left->to<IR::ITypeVar>();
        if (const IR::Type* bound = solution->getBinding(tv)) {
            // A variable is not bound twice; its binding takes its place. With T bound to bit<8>,
            // T == bit<16> becomes bit<8> == bit<16>. The new constraint is of the same class, so
            // a cast stays a cast, and has this one as its parent for the report.
            add(constraint->create(bound, right));
            return true;
        }
        return bind(constraint, tv, right);
    }
    if (isUnifiableTypeVariable(right)) {
        const auto* tv = right->to<IR::ITypeVar>();
        if (const IR::Type* bound = solution->getBinding(tv)) {
            // The sides keep their places, since a cast constraint is not symmetric.
            add(constraint->create(left, bound));
            return true;
        }
        return bind(constraint, tv, left);
    }
    // Neither side can be bound here. The unifier got this object at construction, so it can add
    // constraints for the parts of the two types.
    return unification->unify(constraint);
}

TypeVariableSubstitution* TypeConstraints::solve() {
    LOG3("Solving constraints:" << std::endl << this << std::endl);
    // A fresh object for each call, so a solution returned earlier is not changed by a later
    // solving.
    solution = new TypeVariableSubstitution();
    while (!constraints.empty()) {
        const TypeConstraint* last = constraints.back();
        // Popped before it is solved, because solving can push onto the same vector and a later
        // pop would remove the wrong entry.
        constraints.pop_back();
        const auto* binary = last->to<BinaryConstraint>();
        INTERNAL_CHECK(binary != nullptr, "Unexpected constraint %1%", last);
        // The first failure ends the solving and leaves the remaining constraints on the stack.
        if (!solve(binary)) return nullptr;
    }
    LOG3("Constraint solution:" << std::endl << solution << std::endl);
    return solution;
}

void TypeConstraints::dbprint(std::ostream& out) const {
    if (!unifiableVariables.empty()) {
        out << "Variables: ";
        bool first = true;
        for (const IR::ITypeVar* tv : unifiableVariables) {
            if (!first) out << ", ";
            first = false;
            out << IR::dbp(tv);
        }
    }
    if (!constraints.empty()) {
        out << std::endl << "Constraints: ";
        // Printed from the bottom of the stack to the top, so the last one shown is solved next.
        for (const TypeConstraint* c : constraints) {
            out << std::endl;
            if (c == nullptr)
                out << "<null>";
            else
                c->dbprint(out);
        }
    }
}

}  // namespace P4
