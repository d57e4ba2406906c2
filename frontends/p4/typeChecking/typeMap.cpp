/*
 * Keeps the types, left values and constants found for program nodes, and reuses the results of
 * the generation before. Opening and closing a checkpoint around a subtree notes which stretch of
 * each insertion-ordered table and log was filled meanwhile. A clear turns the current generation
 * into the previous one; after that, findCheckpoint finds the record of a subtree, readsHold tells
 * whether what it read from outside is unchanged, and adopt copies its entries over. The rest
 * compares types: equivalence, implicit conversion, width, and a structural hash by which
 * getCanonical finds one shared instance for equivalent types.
 */
#include "frontends/p4/typeChecking/typeMap.h"

#include <functional>
#include <string_view>
#include <vector>

#include "frontends/p4/typeChecking/typeSubstitutionVisitor.h"
#include "lib/error.h"
#include "lib/exceptions.h"
#include "lib/log.h"

namespace P4 {

namespace {

// Only errors count, not warnings. Once there is one, a missing type is taken as its consequence
// and not as an internal bug.
bool errorsReported() { return BaseCompileContext::get().errorReporter().getErrorCount() > 0; }

}  // namespace

void TypeMap::checkPrecondition(const IR::Node* element, const IR::Type* type) const {
    INTERNAL_CHECK(element != nullptr, "Null element");
    INTERNAL_CHECK(type != nullptr, "Null type");
    if (type->is<IR::Type_Name>()) INTERNAL_BUG("Element %1% maps to a Type_Name %2%", element, type);
}

void TypeMap::setType(const IR::Node* element, const IR::Type* type) {
    checkPrecondition(element, type);
    // An existing entry is left untouched, so the first type stays even when the second is
    // accepted.
    auto [it, added] = current.nodeTypes.try_emplace(element, type);
    if (!added) {
        const IR::Type* old = it->second;
        // With bit<8> recorded, a later Type_InfInt passes, as a literal converts to it. The other
        // way round, bit<8> after Type_InfInt, is an internal error.
        if (equivalent(type, old, false) || implicitlyConvertibleTo(type, old)) return;
        INTERNAL_BUG("Changing type of %1% in type map from %2% to %3%", element, old, type);
    }
    LOG3("setType " << IR::dbp(element) << " => " << IR::dbp(type));
}

void TypeMap::replaceType(const IR::Node* element, const IR::Type* earlier) {
    auto it = current.nodeTypes.find(element);
    INTERNAL_CHECK(it != current.nodeTypes.end(), "%1%: no type to replace", element);
    LOG3("replaceType " << IR::dbp(element) << " => " << IR::dbp(earlier));
    // Overwrites without the compatibility test of setType. The entry keeps its position, so the
    // ranges held by checkpoints stay valid.
    it->second = earlier;
}

const IR::Type* TypeMap::getType(const IR::Node* element, bool notNull) const {
    // Even with notNull the result can be null, namely once an error has been reported, so callers
    // still have to handle it.
    INTERNAL_CHECK(element != nullptr, "Null element");
    auto it = current.nodeTypes.find(element);
    const IR::Type* result = it == current.nodeTypes.end() ? nullptr : it->second;
    LOG4("Looking up type for " << IR::dbp(element) << " => " << IR::dbp(result));
    if (result == nullptr) {
        // Once errors are out, missing types follow from them.
        if (notNull && !errorsReported()) INTERNAL_BUG("Could not find type for %1%", element);
        return nullptr;
    }
    // No Type_Name gets in: setType refuses one.
    return result;
}

const IR::Type* TypeMap::getTypeType(const IR::Node* element, bool notNull) const {
    INTERNAL_CHECK(element != nullptr, "Null element");
    const IR::Type* result = getType(element, notNull);
    if (result == nullptr) return nullptr;
    // The element has to be one that denotes a type, whose recorded type is the wrapper Type_Type.
    // An element recorded with the type of a value ends in the internal error.
    const auto* typeType = result->to<IR::Type_Type>();
    if (typeType == nullptr) INTERNAL_BUG("%1%: expected a TypeType", result);
    return typeType->type;
}

void TypeMap::setLeftValue(const IR::Expression* expression) {
    // Being in the table is the mark; isLeftValue asks only for presence, so marking twice changes
    // nothing.
    current.leftValueMarks.emplace(expression, true);
    LOG3("Left value " << IR::dbp(expression));
}

bool TypeMap::isLeftValue(const IR::Expression* expression) const {
    return current.leftValueMarks.count(expression) != 0;
}

void TypeMap::setCompileTimeConstant(const IR::Expression* expression) {
    current.constantMarks.emplace(expression, true);
    LOG3("Constant value " << IR::dbp(expression));
}

bool TypeMap::isCompileTimeConstant(const IR::Expression* expression) const {
    bool result = current.constantMarks.count(expression) != 0;
    LOG3(IR::dbp(expression) << (result ? " constant" : " not constant"));
    return result;
}

void TypeMap::cloneExpressionProperties(const IR::Expression* to, const IR::Expression* from) {
    setType(to, getType(from, true));
    // Marks are only added: one that `to` already has is not taken away when `from` lacks it.
    if (isLeftValue(from)) setLeftValue(to);
    if (isCompileTimeConstant(from)) setCompileTimeConstant(to);
}

const IR::Type_Method* TypeMap::applyMethodType(const IR::IApply* applier) {
    // The cache makes repeated questions for one applier return the same node until the next
    // clear.
    auto it = applyMethodTypes.find(applier);
    if (it != applyMethodTypes.end()) return it->second;
    const IR::Type_Method* type = applier->getApplyMethodType();
    // A failure (reported) is asked again, and reported again, as before.
    if (type != nullptr) applyMethodTypes.emplace(applier, type);
    return type;
}

const IR::Type* TypeMap::getSpecialization(const IR::Type* type,
                                           const IR::Vector<IR::Type>* arguments) const {
    auto it = specializations.find({type, arguments});
    return it == specializations.end() ? nullptr : it->second;
}

void TypeMap::setSpecialization(const IR::Type* type, const IR::Vector<IR::Type>* arguments,
                                const IR::Type* specialized) {
    // The first entry for a key stays; a second call with the same key has no effect.
    specializations.emplace(std::make_pair(type, arguments), specialized);
}

void TypeMap::addSubstitutions(const TypeVariableSubstitution* substitution) {
    if (substitution == nullptr || substitution->isEmpty()) return;
    LOG3("New type variables " << substitution);
    bindings.simpleCompose(substitution);
    // The composed bindings serve lookups, while the log below serves adopt, which replays the
    // part a checkpoint covers. With no checkpoint open, no range could cover these entries.
    if (open.empty()) return;
    if (keepBindings) {
        for (const auto& binding : *substitution) current.substitutions.push_back(binding);
    } else {
        // Kept only for the walks whose followers read the bindings: the
        // substitutions are large, and many.
        for (auto& o : open) o.checkpoint.bindingsDropped = true;
    }
}

void TypeMap::Typings::clear() {
    nodeTypes.clear();
    leftValueMarks.clear();
    constantMarks.clear();
    // Swapping with a fresh container gives the memory back, which a plain clear need not do. The
    // three tables above are cleared in place and keep theirs for the next generation.
    std::vector<Read>().swap(reads);
    std::vector<Binding>().swap(substitutions);
    absl::flat_hash_map<const IR::Node*, Checkpoint>().swap(checkpoints);
    absl::flat_hash_set<const IR::Node*>().swap(applied);
}

TypeMap::Checkpoint TypeMap::startCheckpoint(size_t context, bool indicesChecked) const {
    // Each pair is a half-open range into a table that only grows within a generation: index 0
    // holds the size at the start, index 1 the size at the end. With 10 types at the start and 14
    // at the end, the subtree owns the entries 10 to 13.
    Checkpoint c{};
    c.types[0] = current.nodeTypes.size();
    c.leftValues[0] = current.leftValueMarks.size();
    c.constants[0] = current.constantMarks.size();
    c.reads[0] = current.reads.size();
    c.substitutions[0] = current.substitutions.size();
    c.context = context;
    c.indicesChecked = indicesChecked;
    return c;
}

void TypeMap::endCheckpoint(const IR::Node* node, Checkpoint* checkpoint) {
    checkpoint->types[1] = current.nodeTypes.size();
    checkpoint->leftValues[1] = current.leftValueMarks.size();
    checkpoint->constants[1] = current.constantMarks.size();
    checkpoint->reads[1] = current.reads.size();
    checkpoint->substitutions[1] = current.substitutions.size();
    // If the node already has a record in this generation, the earlier one stays.
    current.checkpoints.emplace(node, *checkpoint);
}

bool TypeMap::typedBefore(const IR::Node* node) {
    size_t at = current.nodeTypes.position(node);
    if (at == current.nodeTypes.npos) return false;
    // Entries from the innermost open checkpoint's start onwards belong to its subtree and need no
    // note. With that start at 40 and walkStart at 25, a node at 45 is left alone, one at 30 is
    // logged as a read, and one at 10 spoils the open checkpoints.
    if (!open.empty() && at < open.back().checkpoint.types[0]) {
        // Typed by an earlier walk of this generation: the subtrees open
        // are being typed again around it, and are typed anew after a clear.
        // A log entry per such node and walk would grow with every walk.
        if (at < walkStart)
            spoilOpen();
        else
            current.reads.push_back({node, nullptr, Reading::TypedBefore});
    }
    return true;
}

void TypeMap::noteLookup(const IR::Path* path, Reading how, const IR::IDeclaration* decl) {
    if (open.empty()) return;
    // A lookup that found nothing leaves no declaration to compare with later, so the subtrees
    // around it cannot be recorded as reusable.
    if (decl == nullptr) {
        spoilOpen();
        return;
    }
    // The path is kept with the declaration so that readsHold can ask whether it still denotes the
    // same one.
    current.reads.push_back({decl->getNode(), path, how});
}

void TypeMap::spoilOpen() {
    // Every open checkpoint is affected, as the outer subtrees contain the innermost one.
    // Checkpoints opened afterwards start clean.
    for (auto& o : open) o.keep = false;
}

namespace {

unsigned diagnosticsSoFar() {
    const auto& reporter = BaseCompileContext::get().errorReporter();
    // Counts infos as well, so an unchanged sum means that nothing of the three kinds was reported
    // in between.
    return reporter.getErrorCount() + reporter.getWarningCount() + reporter.getInfoCount();
}

}  // namespace

void TypeMap::openCheckpoint(const IR::Node* node, size_t context, bool indicesChecked) {
    forgetTypesApplied(node);
    // The number of diagnostics is taken now, so that closeCheckpoint can tell whether the subtree
    // caused a report.
    open.push_back({node, startCheckpoint(context, indicesChecked), diagnosticsSoFar(), true});
}

void TypeMap::closeCheckpoint(const IR::Node* node, const IR::Node* result) {
    // A clear in between (an exception unwound past a close) left no record.
    if (open.empty() || open.back().node != node) return;
    // Copied, because the pop destroys the entry.
    Open done = open.back();
    open.pop_back();
    // A record is kept only if nothing spoiled it, the subtree was not rewritten into another
    // node, and nothing was reported while it was open. A nested subtree that met these conditions
    // keeps its own record even if this one gets none.
    if (!done.keep || result != node || diagnosticsSoFar() != done.diagnostics) {
        // What is reported is reported again by a walk that types it anew.
        return;
    }
    endCheckpoint(node, &done.checkpoint);
}

const TypeMap::Checkpoint* TypeMap::findCheckpoint(const IR::Node* node, bool* fromCurrent) const {
    // The current generation takes precedence, and fromCurrent is written only when a record is
    // found. The returned pointer leads into a flat_hash_map, so an insertion into the same table,
    // as endCheckpoint makes, can invalidate it.
    auto it = current.checkpoints.find(node);
    if (it != current.checkpoints.end()) {
        *fromCurrent = true;
        return &it->second;
    }
    it = previous.checkpoints.find(node);
    if (it == previous.checkpoints.end()) return nullptr;
    *fromCurrent = false;
    return &it->second;
}

namespace {

/// The same type, or wrappers of the same type or table (each typing of a
/// type or table wraps it anew).
bool sameType(const IR::Type* now, const IR::Type* before) {
    if (now == before) return true;
    // One layer of wrapper is looked through and its content compared by pointer, so a type that
    // was rebuilt with the same structure counts as changed.
    if (const auto* a = now->to<IR::Type_Type>()) {
        const auto* b = before->to<IR::Type_Type>();
        return b != nullptr && a->type == b->type;
    }
    if (const auto* a = now->to<IR::Type_Table>()) {
        const auto* b = before->to<IR::Type_Table>();
        return b != nullptr && a->table == b->table;
    }
    return false;
}

}  // namespace

bool TypeMap::readsHold(const Checkpoint& checkpoint, bool fromCurrent,
                        const Denotes& denotes) const {
    // The ranges of a checkpoint are positions in the tables of its own generation, so log and
    // table have to come from the same one.
    const auto& log = fromCurrent ? current.reads : previous.reads;
    const auto& types = fromCurrent ? current.nodeTypes : previous.nodeTypes;
    for (uint32_t i = checkpoint.reads[0]; i < checkpoint.reads[1]; ++i) {
        const Read& read = log[i];
        // The position tells the subtree's own entries from outside ones. With the type range 10
        // to 14, a read node at 12 is skipped and one at 3 is checked.
        size_t at = types.position(read.node);
        // What the subtree itself declares or typed is its own.
        if (at != types.npos && at >= checkpoint.types[0] && at < checkpoint.types[1]) continue;
        // Reads logged as TypedBefore carry no path, so there is no name to look up again.
        if (read.how != Reading::TypedBefore && !denotes(read.path, read.how, read.node))
            return false;
        // Within one generation an entry never changes.
        if (fromCurrent || read.node->is<IR::ParserState>()) continue;
        const IR::Type* now = getType(read.node);
        // What the subtree reads must already be typed in the current generation and must have had
        // a type in the old one. A subtree is therefore reusable only after the declarations it
        // depends on have been dealt with.
        if (now == nullptr || at == types.npos) return false;
        // A node of the subtree typed before keeps the very type it had: its
        // expressions hold that type.
        const IR::Type* before = types.at_position(at).second;
        if (read.how == Reading::TypedBefore ? now != before : !sameType(now, before))
            return false;
    }
    return true;
}

void TypeMap::adopt(const IR::Node* node, const Checkpoint& checkpoint) {
    // The old positions mean nothing in the current tables, so new ranges are opened at their
    // present ends. Types from positions 100 to 120 before may land at 40 to 60 now. Everything
    // below reads from `previous`, so the checkpoint has to come from there.
    Checkpoint taken = startCheckpoint(checkpoint.context, checkpoint.indicesChecked);
    // The same entries: the expressions that held them still do.
    taken.typesApplied = checkpoint.typesApplied;
    taken.bindingsDropped = checkpoint.bindingsDropped;
    for (uint32_t i = checkpoint.types[0]; i < checkpoint.types[1]; ++i) {
        const auto& entry = previous.nodeTypes.at_position(i);
        // One typed already is read from outside the subtree from now on.
        if (!current.nodeTypes.try_emplace(entry.first, entry.second).second)
            current.reads.push_back({entry.first, nullptr, Reading::TypedBefore});
    }
    // Marks already present are left as they are.
    for (uint32_t i = checkpoint.leftValues[0]; i < checkpoint.leftValues[1]; ++i)
        current.leftValueMarks.try_emplace(previous.leftValueMarks.at_position(i).first, true);
    for (uint32_t i = checkpoint.constants[0]; i < checkpoint.constants[1]; ++i)
        current.constantMarks.try_emplace(previous.constantMarks.at_position(i).first, true);
    // The reads are carried along so that the adopted subtree can be checked again after the next
    // clear.
    for (uint32_t i = checkpoint.reads[0]; i < checkpoint.reads[1]; ++i)
        current.reads.push_back(previous.reads[i]);
    if (checkpoint.substitutions[1] > checkpoint.substitutions[0]) {
        // The bindings are gathered first and composed in one step, while the log receives them
        // singly and in their old order.
        TypeVariableSubstitution found;
        for (uint32_t i = checkpoint.substitutions[0]; i < checkpoint.substitutions[1]; ++i) {
            const auto& [var, type] = previous.substitutions[i];
            found.setBinding(var, type);
            current.substitutions.push_back(previous.substitutions[i]);
        }
        bindings.simpleCompose(&found);
    }
    // Has to come after all the copying: the end of each range is taken from the sizes reached
    // now.
    endCheckpoint(node, &taken);
    // A struct-like declaration keeps its copy with canonical field types.
    if (const auto* declared = node->to<IR::Type_StructLike>()) {
        auto it = fieldsCopies.find(declared);
        // The next clear drops copies not stamped with the generation that ends, and this stamp
        // makes the copy survive it.
        if (it != fieldsCopies.end()) it->second.generation = generation;
    }
}

void TypeMap::clear() {
    LOG3("Clearing typeMap");
    // A clear with nothing typed since the last keeps the generation before.
    // The generation let go leaves its index tables, emptied, to the next,
    // which would otherwise grow them again from the smallest size.
    if (!current.nodeTypes.empty()) std::swap(previous, current);
    // After the swap this is the generation before last, so at most two are held at a time.
    current.clear();
    open.clear();
    walkStart = 0;
    bindings = TypeVariableSubstitution();
    applyMethodTypes.clear();
    specializations.clear();
    canonicalForms.clear();
    program = emptyProgram;
    // Has to run before the number is advanced. When generation 5 ends, copies stamped 5 stay and
    // those stamped 4 go; then the number becomes 6, and a copy not used during 6 goes at the
    // clear after.
    absl::erase_if(fieldsCopies, [this](const auto& e) { return e.second.generation != generation; });
    ++generation;
}

void TypeMap::takeOver(TypeMap& other) {
    // Only a map without types and open subtrees may take over, as its tables would otherwise mix
    // with those of the other map.
    INTERNAL_CHECK(current.nodeTypes.empty() && open.empty(), "a type map in use cannot take over");
    // Turns what the other map has typed into its previous generation, which is the one swapped
    // over below. If it has typed nothing since its last clear, the generation before is handed
    // over.
    other.clear();
    clear();
    std::swap(previous, other.previous);
    // What lasts across clears: the canonical instances, and the struct
    // copies asked for in the generation taken over.
    std::swap(tupleInstances, other.tupleInstances);
    std::swap(arrayInstances, other.arrayInstances);
    std::swap(p4ListInstances, other.p4ListInstances);
    std::swap(listInstances, other.listInstances);
    std::swap(hashes, other.hashes);
    std::swap(fieldsCopies, other.fieldsCopies);
    // The stamps in fieldsCopies count in the other map's generations, so the number has to come
    // with them; otherwise the next clear would judge them wrongly.
    generation = other.generation;
}

const IR::Type_StructLike* TypeMap::fieldsCopy(const IR::Type_StructLike* declared,
                                               const std::vector<const IR::Type*>& fieldTypes) {
    // Returns the stored copy only if each given type is the very node its field holds. The types
    // must be in field order and no more than the copy has fields. Null asks the caller for a new
    // copy, to be stored with setFieldsCopy.
    auto it = fieldsCopies.find(declared);
    if (it == fieldsCopies.end()) return nullptr;
    const auto& fields = it->second.copy->fields;
    for (size_t i = 0; i < fieldTypes.size(); ++i)
        if (fields[i]->type != fieldTypes[i]) return nullptr;
    // Use renews the stamp, so a copy lives as long as each generation asks for it.
    it->second.generation = generation;
    return it->second.copy;
}

void TypeMap::setFieldsCopy(const IR::Type_StructLike* declared, const IR::Type_StructLike* copy) {
    // Replaces an earlier copy of the same declaration, whose field types no longer fit.
    fieldsCopies[declared] = FieldsCopy{copy, generation};
}

namespace {

template <class T>
bool sameClass(const IR::Type* left, const IR::Type* right) {
    return left->is<T>() && right->is<T>();
}

}  // namespace

bool TypeMap::equivalent(const IR::Type* left, const IR::Type* right, bool strict) const {
    LOG3("Checking equivalence of " << left << " and " << right);
    if (left == right) return true;
    if (left == nullptr || right == nullptr) return false;
    // From here on both sides are of the same class, which is why the casts of `right` below need
    // no null test. It also means that a Type_List is not equivalent to a Type_Tuple with the same
    // components.
    if (left->node_type_name() != right->node_type_name()) return false;
    // strictStruct makes every comparison of this map strict. The recursive calls pass on `strict`
    // alone, as each of them combines the two again.
    bool isStrict = strict || strictStruct;

    if (left->is<IR::Type_Base>() || left->is<IR::Type_Newtype>() || left->is<IR::Type_Var>() ||
        left->is<IR::Type_Name>())
        return *left == *right;
    if (const auto* lt = left->to<IR::Type_Type>())
        return equivalent(lt->type, right->to<IR::Type_Type>()->type, strict);
    if (left->is<IR::Type_Error>()) return true;
    if (const auto* lv = left->to<IR::ITypeVar>()) {
        const auto* rv = right->to<IR::ITypeVar>();
        return lv->getVarName() == rv->getVarName() && lv->getDeclId() == rv->getDeclId();
    }
    if (const auto* la = left->to<IR::Type_Array>()) {
        const auto* ra = right->to<IR::Type_Array>();
        // An unknown size is not only a mismatch but also reported, so comparing such a stack has
        // a side effect, and each comparison can report it again.
        for (const IR::Type_Array* a : {la, ra}) {
            if (!a->sizeKnown()) {
                error(ErrorType::ERR_TYPE_ERROR,
                      "%1%: Size of header stack type should be a constant", a);
                return false;
            }
        }
        return equivalent(la->elementType, ra->elementType, strict) &&
               la->getSize() == ra->getSize();
    }
    if (const auto* ll = left->to<IR::Type_P4List>())
        return equivalent(ll->elementType, right->to<IR::Type_P4List>()->elementType, strict);
    // Enums are compared by name alone, not by their members.
    if (const auto* le = left->to<IR::Type_Enum>())
        return le->name.name == right->to<IR::Type_Enum>()->name.name;
    if (const auto* le = left->to<IR::Type_SerEnum>())
        return le->name.name == right->to<IR::Type_SerEnum>()->name.name;
    if (const auto* ls = left->to<IR::Type_StructLike>()) {
        const auto* rs = right->to<IR::Type_StructLike>();
        // Without strictness, two headers with different names but the same fields are equivalent.
        // With it the names count too, except when the left side is a Type_UnknownStruct.
        if (isStrict && ls->name.name != rs->name.name && !left->is<IR::Type_UnknownStruct>())
            return false;
        if (ls->fields.size() != rs->fields.size()) return false;
        for (size_t i = 0; i < ls->fields.size(); i++) {
            const IR::StructField* lf = ls->fields.at(i);
            const IR::StructField* rf = rs->fields.at(i);
            // Fields are compared by position, so the same fields in another order make a
            // different type.
            if (lf->name.name != rf->name.name) return false;
            if (!equivalent(lf->type, rf->type, strict)) return false;
        }
        return true;
    }
    if (const auto* lb = left->to<IR::Type_BaseList>()) {
        const auto* rb = right->to<IR::Type_BaseList>();
        if (lb->components.size() != rb->components.size()) return false;
        for (size_t i = 0; i < lb->components.size(); i++)
            if (!equivalent(lb->components.at(i), rb->components.at(i), strict)) return false;
        return true;
    }
    if (const auto* ls = left->to<IR::Type_Set>())
        return equivalent(ls->elementType, right->to<IR::Type_Set>()->elementType, strict);

    // Compares type parameters, directions and parameter types in order. Parameter names are not
    // looked at, so signatures that differ only in those are equivalent.
    auto sameSignature = [this, strict](const IR::Type_MethodBase* lm,
                                        const IR::Type_MethodBase* rm, bool compareReturn) {
        const auto& ltp = lm->typeParameters->parameters;
        const auto& rtp = rm->typeParameters->parameters;
        if (ltp.size() != rtp.size()) return false;
        for (size_t i = 0; i < ltp.size(); i++)
            if (!equivalent(ltp.at(i), rtp.at(i), strict)) return false;
        if (compareReturn) {
            if ((lm->returnType == nullptr) != (rm->returnType == nullptr)) return false;
            if (lm->returnType != nullptr && !equivalent(lm->returnType, rm->returnType, strict))
                return false;
        }
        const auto& lp = lm->parameters->parameters;
        const auto& rp = rm->parameters->parameters;
        if (lp.size() != rp.size()) return false;
        for (size_t i = 0; i < lp.size(); i++) {
            if (lp.at(i)->direction != rp.at(i)->direction) return false;
            if (!equivalent(lp.at(i)->type, rp.at(i)->type, strict)) return false;
        }
        return true;
    };

    // The return type is left out for a package, and its name plays no part: two packages with
    // matching constructor signatures are equivalent.
    if (const auto* lp = left->to<IR::Type_Package>())
        return sameSignature(lp->getConstructorMethodType(),
                             right->to<IR::Type_Package>()->getConstructorMethodType(), false);
    if (const auto* la = left->to<IR::IApply>())
        return equivalent(la->getApplyMethodType(),
                          right->to<IR::IApply>()->getApplyMethodType(), strict);
    if (const auto* ls = left->to<IR::Type_SpecializedCanonical>()) {
        const auto* rs = right->to<IR::Type_SpecializedCanonical>();
        if (!equivalent(ls->baseType, rs->baseType, strict)) return false;
        if (ls->arguments->size() != rs->arguments->size()) return false;
        for (size_t i = 0; i < ls->arguments->size(); i++)
            if (!equivalent(ls->arguments->at(i), rs->arguments->at(i), strict)) return false;
        return true;
    }
    // Compared by the identity of the action list, so two lists with the same actions are
    // different types.
    if (const auto* la = left->to<IR::Type_ActionEnum>())
        return la->actionList == right->to<IR::Type_ActionEnum>()->actionList;
    if (left->is<IR::Type_Method>() || left->is<IR::Type_Action>())
        return sameSignature(left->to<IR::Type_MethodBase>(), right->to<IR::Type_MethodBase>(),
                             true);
    if (const auto* le = left->to<IR::Type_Extern>())
        return le->name.name == right->to<IR::Type_Extern>()->name.name;
    if (const auto* lf = left->to<IR::Type_Fragment>())
        return equivalent(lf->type, right->to<IR::Type_Fragment>()->type, false);

    // After an error an unexpected class is taken as a consequence and simply does not match.
    if (errorsReported()) return false;
    INTERNAL_BUG("%1%: Unexpected type check for equivalence", left);
}

// Works in one direction only: what is accepted from left to right need not be accepted in
// reverse.
bool TypeMap::implicitlyConvertibleTo(const IR::Type* from, const IR::Type* to) const {
    if (equivalent(from, to, false)) return true;
    // A literal fits bits of any width and sign at this point; its value is not looked at.
    if (from->is<IR::Type_InfInt>() && (to->is<IR::Type_InfInt>() || to->is<IR::Type_Bits>()))
        return true;
    const auto* list = to->to<IR::Type_BaseList>();
    if (list == nullptr) return false;
    // Components may themselves need converting, so the test recurses: a tuple of two literals
    // converts to tuple<bit<8>, bit<16>>.
    auto fits = [&](const IR::Type* component, size_t i) {
        const IR::Type* target = list->components.at(i);
        return equivalent(component, target, false) || implicitlyConvertibleTo(component, target);
    };
    // Matched by position, without the field names: a struct with fields of bit<8> and bit<16>
    // converts to tuple<bit<8>, bit<16>>, but not to one with the two swapped.
    if (const auto* structLike = from->to<IR::Type_StructLike>()) {
        if (structLike->fields.size() != list->components.size()) return false;
        for (size_t i = 0; i < structLike->fields.size(); i++)
            if (!fits(structLike->fields.at(i)->type, i)) return false;
        return true;
    }
    if (const auto* tuple = from->to<IR::Type_Tuple>()) {
        if (tuple->components.size() != list->components.size()) return false;
        for (size_t i = 0; i < tuple->components.size(); i++)
            if (!fits(tuple->components.at(i), i)) return false;
        return true;
    }
    return false;
}

int TypeMap::widthBits(const IR::Type* type, const IR::Node* errorPosition, bool max) const {
    // A negative result means that no width could be found. It is passed up unchanged from nested
    // types, so that it never enters a sum.
    INTERNAL_CHECK(type != nullptr, "Null type");
    // A Type_Type already carries the type itself, while other input is looked up in the map
    // first.
    const IR::Type* t =
        type->is<IR::Type_Type>() ? type->to<IR::Type_Type>()->type : getTypeType(type, true);
    // No type after earlier errors: nothing more to say about it.
    if (t == nullptr) return -1;
    if (const auto* bits = t->to<IR::Type_Bits>()) return bits->width_bits();
    // A generic struct or header at its type arguments has the fields of
    // its substituted type.
    if (const auto* specialized = t->to<IR::Type_SpecializedCanonical>())
        return widthBits(specialized->substituted, errorPosition, max);
    if (const auto* structLike = t->to<IR::Type_StructLike>()) {
        int result = 0;
        // The members of a union share their space, so the widest one counts, while fields
        // elsewhere add up. Members of 8 and 32 bits give 32 in a union and 40 in a struct.
        bool isUnion = t->is<IR::Type_HeaderUnion>();
        for (const IR::StructField* f : structLike->fields) {
            int width = widthBits(f->type, errorPosition, max);
            if (width < 0) return width;
            result = isUnion ? std::max(result, width) : result + width;
        }
        return result;
    }
    // A list expression's value is laid out as the tuple of its components,
    // whose types are those of values, not names to look up.
    if (const auto* list = t->to<IR::Type_List>()) {
        int result = 0;
        for (const IR::Type* c : list->components) {
            int width = widthBits(new IR::Type_Type(c), errorPosition, max);
            if (width < 0) return width;
            result += width;
        }
        return result;
    }
    if (const auto* tuple = t->to<IR::Type_Tuple>()) {
        int result = 0;
        for (const IR::Type* c : tuple->components) {
            int width = widthBits(c, errorPosition, max);
            if (width < 0) return width;
            result += width;
        }
        return result;
    }
    if (const auto* serEnum = t->to<IR::Type_SerEnum>())
        return widthBits(serEnum->type, errorPosition, max);
    if (const auto* newtype = t->to<IR::Type_Newtype>())
        return widthBits(newtype->type, errorPosition, max);
    if (t->is<IR::Type_Boolean>()) return 1;
    // The actual length is not part of the type: varbit<320> counts as 320 bits when the maximum
    // is asked for and as 0 otherwise.
    if (const auto* varbits = t->to<IR::Type_Varbits>()) return max ? varbits->size : 0;
    if (const auto* array = t->to<IR::Type_Array>()) {
        int width = widthBits(array->elementType, errorPosition, max);
        if (width < 0) return width;
        // A stack of 4 elements of 16 bits gives 64.
        return width * static_cast<int>(array->getSize());
    }
    // Reached by types without a width of their own. errorPosition serves this message only and
    // does not affect the result.
    error(ErrorType::ERR_UNSUPPORTED, "%1%: width not well-defined for values of type %2%",
          errorPosition, t);
    return -1;
}

bool TypeMap::typeIsEmpty(const IR::Type* type) const {
    // A component lookup below can give null after an earlier error; such a type counts as not
    // empty.
    if (type == nullptr) return false;
    if (const auto* bits = type->to<IR::Type_Bits>()) return bits->width_bits() == 0;
    if (const auto* varbits = type->to<IR::Type_Varbits>()) return varbits->size == 0;
    // Empty when every component is, so a tuple without components is empty as well.
    if (const auto* tuple = type->to<IR::Type_Tuple>()) {
        for (const IR::Type* c : tuple->components)
            if (!typeIsEmpty(getTypeType(c, true))) return false;
        return true;
    }
    // Only the number of elements counts: a stack of one empty element is not empty.
    if (const auto* array = type->to<IR::Type_Array>())
        return array->sizeKnown() && array->getSize() == 0;
    // Covers structs alone; a header falls through to false even without fields.
    if (const auto* structType = type->to<IR::Type_Struct>()) {
        for (const IR::StructField* f : structType->fields)
            if (!typeIsEmpty(getTypeType(f->type, true))) return false;
        return true;
    }
    return false;
}

namespace {

size_t mix(size_t seed, size_t value) {
    // The shifts of the running seed make the result depend on the order of the values, so the
    // same components in another order usually hash differently.
    return seed ^ (value + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2));
}

}  // namespace

// Equivalent types must get equal hashes, because getCanonical searches only the group of the same
// hash. The reverse is not needed, as each candidate is still compared in full.
size_t TypeMap::structuralHash(const IR::Type* type) {
    if (type == nullptr) return 0;
    // Only what `equivalent` always compares goes in: the node class at every
    // level, widths, field names and component counts; names of struct-like
    // types do not, as non-strict equivalence ignores them.
    size_t result = std::hash<std::string_view>()(type->node_type_name().string_view());
    if (const auto* bits = type->to<IR::Type_Bits>())
        return mix(mix(result, bits->size), bits->isSigned);
    // The class alone is a coarse hash but a correct one: equality compares more, and a clash
    // costs only an extra comparison.
    if (type->is<IR::Type_Base>() || type->is<IR::Type_Newtype>() || type->is<IR::Type_Var>() ||
        type->is<IR::Type_Name>())
        return result;
    if (const auto* tt = type->to<IR::Type_Type>()) return mix(result, structuralHash(tt->type));
    if (type->is<IR::Type_Error>()) return result;
    if (const auto* var = type->to<IR::ITypeVar>()) return mix(result, var->getDeclId());
    if (const auto* set = type->to<IR::Type_Set>())
        return mix(result, structuralHash(set->elementType));
    if (const auto* enumType = type->to<IR::Type_Enum>())
        return mix(result, std::hash<std::string_view>()(enumType->name.name.string_view()));
    if (const auto* serEnum = type->to<IR::Type_SerEnum>())
        return mix(result, std::hash<std::string_view>()(serEnum->name.name.string_view()));
    // Other classes are told apart by their class name only. The composite ones need a recursive
    // walk, so their hashes are kept.
    bool composite = type->is<IR::Type_Array>() || type->is<IR::Type_P4List>() ||
                     type->is<IR::Type_StructLike>() || type->is<IR::Type_BaseList>();
    if (!composite) return result;
    // Keyed by the node and kept across clears, which relies on a node not changing once it has
    // been hashed.
    auto known = hashes.find(type);
    if (known != hashes.end()) return known->second;
    if (const auto* array = type->to<IR::Type_Array>()) {
        result = mix(result, structuralHash(array->elementType));
        // An unknown size is left out, since there is no number to mix in.
        if (array->sizeKnown()) result = mix(result, array->getSize());
    } else if (const auto* list = type->to<IR::Type_P4List>()) {
        result = mix(result, structuralHash(list->elementType));
    } else if (const auto* structLike = type->to<IR::Type_StructLike>()) {
        result = mix(result, structLike->fields.size());
        for (const IR::StructField* f : structLike->fields) {
            result = mix(result, std::hash<std::string_view>()(f->name.name.string_view()));
            result = mix(result, structuralHash(f->type));
        }
    } else {
        const auto* baseList = type->to<IR::Type_BaseList>();
        result = mix(result, baseList->components.size());
        for (const IR::Type* c : baseList->components) result = mix(result, structuralHash(c));
    }
    // Entered only after the recursion, which can itself add entries; the iterator from the lookup
    // above is not used again.
    hashes.emplace(type, result);
    return result;
}

namespace {

/// Whether the named types inside `candidate` are the very nodes of those in
/// `type`. Equivalence ignores annotations, so an instance canonicalised
/// before a pass rewrote only the annotations of a header (a serializable
/// enum member turned into its value, say) is still equivalent to the type
/// built afterwards; it must not stand for it, or a later type inference
/// learns the old declaration, whose annotations may name declarations no
/// longer in the program.
bool sameNamedTypes(const IR::Type* type, const IR::Type* candidate) {
    if (type == candidate) return true;
    // Named declarations match only as the same node, which the first test has already ruled out
    // here.
    if (type->is<IR::Type_Declaration>() || candidate->is<IR::Type_Declaration>()) return false;
    // Relies on the two types having been found equivalent before: the candidate is then of the
    // same class with as many components, so the casts need no null test and the indices stay in
    // range.
    if (const auto* array = type->to<IR::Type_Array>())
        return sameNamedTypes(array->elementType, candidate->to<IR::Type_Array>()->elementType);
    if (const auto* list = type->to<IR::Type_P4List>())
        return sameNamedTypes(list->elementType, candidate->to<IR::Type_P4List>()->elementType);
    if (const auto* baseList = type->to<IR::Type_BaseList>()) {
        const auto& components = baseList->components;
        const auto& others = candidate->to<IR::Type_BaseList>()->components;
        for (size_t i = 0; i < components.size(); ++i)
            if (!sameNamedTypes(components[i], others[i])) return false;
    }
    return true;
}

}  // namespace

const IR::Type* TypeMap::getCanonical(const IR::Type* type) {
    // Each of the four classes has its own table. Equivalence requires the same class anyway, so
    // no match is lost by the split.
    CanonicalInstances* instances = nullptr;
    if (type->is<IR::Type_Array>())
        instances = &arrayInstances;
    else if (type->is<IR::Type_Tuple>())
        instances = &tupleInstances;
    else if (type->is<IR::Type_List>())
        instances = &listInstances;
    else if (type->is<IR::Type_P4List>())
        instances = &p4ListInstances;
    else
        INTERNAL_BUG("%1%: unexpected type", type);
    // A stack of unknown size is reported by the comparison itself, against
    // every instance as before.
    const auto* array = type->to<IR::Type_Array>();
    if (array != nullptr && !array->sizeKnown()) {
        for (const IR::Type* c : instances->all)
            if (equivalent(type, c, true) && sameNamedTypes(type, c)) return c;
    } else {
        // Only types with the same hash are compared. The comparison is strict: the hash ignores
        // struct names, so tuple<H> and tuple<J> with like fields share a group and are told apart
        // here.
        auto group = instances->byHash.find(structuralHash(type));
        if (group != instances->byHash.end())
            for (const IR::Type* c : group->second)
                if (equivalent(type, c, true) && sameNamedTypes(type, c)) return c;
    }
    // With no match the type becomes the canonical instance itself. It has to enter both
    // collections, as a stack of unknown size is compared against the full list and other types
    // against their group.
    instances->all.push_back(type);
    instances->byHash[structuralHash(type)].push_back(type);
    return type;
}

void TypeMap::dbprint(std::ostream& out) const {
    out << "TypeMap for " << IR::dbp(program) << std::endl;
    // Prints the current generation alone, in the order the entries were made; what is kept from
    // the one before is not shown.
    for (const auto& [node, type] : current.nodeTypes)
        out << "\t" << IR::dbp(node) << "->" << IR::dbp(type) << std::endl;
    out << "Left values" << std::endl;
    for (const auto& [e, mark] : current.leftValueMarks) out << "\t" << IR::dbp(e) << std::endl;
    out << "Constants" << std::endl;
    for (const auto& [e, mark] : current.constantMarks) out << "\t" << IR::dbp(e) << std::endl;
    out << "Type variables" << std::endl;
    if (bindings.isEmpty()) out << "Empty substitution" << std::endl;
    for (const auto& [var, type] : bindings)
        out << IR::dbp(var) << " -> " << IR::dbp(type) << std::endl;
    out << "--------------" << std::endl;
}

ClearTypeMap::ClearTypeMap(TypeMap* typeMap, bool clearAlways)
    : typeMap(typeMap), clearAlways(clearAlways) {
    // Unnamed: pass lists show it as "P4::ClearTypeMap".
    INTERNAL_CHECK(typeMap != nullptr, "Null typeMap");
}

bool ClearTypeMap::preorder(const IR::P4Program* program) {
    // With clearAlways set the map is not asked at all. Otherwise it is cleared only when checkMap
    // refuses the program.
    if (clearAlways || !typeMap->checkMap(program)) typeMap->clear();
    // The decision concerns the program as a whole, so the walk does not go below its root.
    return false;
}

}  // namespace P4
