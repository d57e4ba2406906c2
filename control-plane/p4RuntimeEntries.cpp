#include "control-plane/p4RuntimeEntries.h"

#include <climits>
#include <iterator>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "absl/strings/str_cat.h"
#include "control-plane/bytestrings.h"
#include "control-plane/fieldIdAllocator.h"
#include "control-plane/p4RuntimeAnalyzer.h"
#include "frontends/p4-14/fromv1.0/v1model.h"
#include "frontends/p4/coreLibrary.h"
#include "frontends/p4/enumInstance.h"
#include "lib/error.h"
#include "lib/exceptions.h"
#include "lib/written_text.h"

namespace P4::ControlPlaneAPI {

namespace p4v1 = ::p4::v1;

namespace {

/// Reports "%1% " followed by `what` about the key set `k`, quoted as the
/// program wrote it where that is known: its constants may have been
/// rewritten in another base by now.
void invalidKeySet(const IR::Expression *k, const char *what) {
    cstring text = Util::writtenText(k->srcInfo);
    if (text.isNullOrEmpty())
        error(ErrorType::ERR_INVALID, absl::StrCat("%1% ", what).c_str(), k);
    else
        error(ErrorType::ERR_INVALID, absl::StrCat("%1%%2% ", what).c_str(), k->srcInfo, text);
}

cstring matchKindOf(const IR::KeyElement *element, ReferenceMap *refMap) {
    const auto *decl = refMap->getDeclaration(element->matchType->path, true);
    INTERNAL_CHECK(decl->is<IR::Declaration_ID>(), "%1%: could not find declaration",
                   element->matchType);
    return decl->getName().name;
}

/// The number of the lowest set bit of a positive value.
unsigned lowestSetBit(big_int value) {
    unsigned bit = 0;
    while ((value & 1) == 0) {
        value >>= 1;
        ++bit;
    }
    return bit;
}

unsigned bitsSet(big_int value) {
    unsigned count = 0;
    for (; value > 0; value >>= 1)
        if ((value & 1) != 0) ++count;
    return count;
}

/// The name of the error that `k` names, when it names one. The controller
/// sees `error` as text (P4Info gives it no width and lists the names of its
/// members): an error value is its name.
std::optional<std::string> errorName(const IR::Expression *k, TypeMap *typeMap) {
    const auto *member = k->to<IR::Member>();
    if (member == nullptr) return std::nullopt;
    const auto *type = typeMap->getType(member);
    const auto *errorType = type ? type->to<IR::Type_Error>() : nullptr;
    if (errorType == nullptr) return std::nullopt;
    const auto *declaration = errorType->getDeclByName(member->member.name);
    if (declaration == nullptr) return std::nullopt;
    return declaration->controlPlaneName().string();
}

/// Refuses an error value where the match needs bits: a name has none.
bool refusedErrorValue(const IR::Expression *k, TypeMap *typeMap, const char *kind) {
    if (!errorName(k, typeMap)) return false;
    error(ErrorType::ERR_UNSUPPORTED,
          "%1%: an error value reaches the controller as its name, which the %2% match of its "
          "key cannot hold; match the key exactly or optionally",
          k, kind);
    return true;
}

/// The serializable-enum member `member` names; a member of a plain enum
/// has no value to send and is reported.
const SerEnumInstance *serEnumMember(const IR::Member *member, TypeMap *typeMap) {
    auto *instance = EnumInstance::resolve(member, typeMap);
    const auto *serEnum = instance ? instance->to<SerEnumInstance>() : nullptr;
    if (serEnum == nullptr)
        error(ErrorType::ERR_INVALID, "%1% invalid Member key expression", member);
    return serEnum;
}

/// Where a value of a key set is reported: a value folded from a negation
/// may have lost its place, and the key set's stands for it.
const IR::Node *placed(const IR::Expression *value, const IR::Expression *keySet) {
    return value->srcInfo.isValid() ? value : keySet;
}

/// Warns with `format` (the position, then the value) that the value of
/// `masked` has bits its mask leaves out, quoting the value as written: a
/// named constant's value is placed at the whole mask, and a literal's is
/// folded.
void warnMaskedOffBits(const char *format, const IR::Mask *masked) {
    const Util::SourceInfo &at = masked->left->srcInfo;
    // The value before the mask's "&&&": a negative literal, folded, stands
    // where its digits are, without the minus sign.
    Util::SourceInfo written = Util::writtenOperand(masked->srcInfo, "&&&", 0);
    if (!written.isValid()) written = Util::writtenOperand(at, "&&&", 0);
    if (!written.isValid()) written = at;
    cstring text = Util::writtenWithin(written, masked->srcInfo) ? Util::writtenText(written)
                                                                  : cstring::empty;
    if (text.isNullOrEmpty())
        warning(ErrorType::WARN_MISMATCH, format, at, masked->left->toString());
    else if (!Util::reportedAt(ErrorType::WARN_MISMATCH, written))
        warning(ErrorType::WARN_MISMATCH, format, written, text);
}

/// `k`, a component of an entry's key set written at `keys`, with each
/// constant that the entry does not write placed at the nearest part of `k`
/// that it does. A named constant's value stands at the constant's
/// declaration, where a diagnostic would point away from the entry and be
/// given for the first entry naming it only; a value folded from a negation
/// may have no place at all.
const IR::Expression *placedInEntry(const IR::Expression *k, const Util::SourceInfo &keys,
                                    const Util::SourceInfo &around) {
    bool written = Util::writtenWithin(k->srcInfo, keys);
    const Util::SourceInfo &at = written ? k->srcInfo : around;
    if (k->is<IR::Constant>() || k->is<IR::BoolLiteral>()) {
        if (written || !at.isValid()) return k;
        auto *placed = k->clone()->to<IR::Expression>();
        placed->srcInfo = at;
        return placed;
    }
    if (const auto *cast = k->to<IR::Cast>()) {
        const auto *expr = placedInEntry(cast->expr, keys, at);
        if (expr == cast->expr) return k;
        auto *placed = cast->clone();
        placed->expr = expr;
        return placed;
    }
    if (const auto *binary = k->to<IR::Operation_Binary>()) {
        if (!binary->is<IR::Mask>() && !binary->is<IR::Range>()) return k;
        const auto *left = placedInEntry(binary->left, keys, at);
        const auto *right = placedInEntry(binary->right, keys, at);
        if (left == binary->left && right == binary->right) return k;
        auto *placed = binary->clone()->to<IR::Operation_Binary>();
        placed->left = left;
        placed->right = right;
        return placed;
    }
    return k;
}

}  // namespace

std::optional<big_int> P4RuntimeEntriesConverter::simpleKeyExpressionValue(const IR::Expression *k,
                                                                           TypeMap *typeMap) const {
    if (const auto *constant = k->to<IR::Constant>()) return constant->value;
    if (const auto *boolean = k->to<IR::BoolLiteral>()) return big_int(boolean->value ? 1 : 0);
    if (const auto *member = k->to<IR::Member>()) {
        const auto *serEnum = serEnumMember(member, typeMap);
        if (serEnum == nullptr) return std::nullopt;
        return simpleKeyExpressionValue(serEnum->value, typeMap);
    }
    if (const auto *cast = k->to<IR::Cast>()) return simpleKeyExpressionValue(cast->expr, typeMap);
    invalidKeySet(k, "invalid key expression");
    return std::nullopt;
}

std::optional<std::string> P4RuntimeEntriesConverter::convertSimpleKeyExpression(
    const IR::Expression *k, int keyWidth, TypeMap *typeMap) const {
    if (const auto *constant = k->to<IR::Constant>()) return stringRepr(constant, keyWidth);
    if (const auto *boolean = k->to<IR::BoolLiteral>()) return stringRepr(boolean, keyWidth);
    if (auto name = errorName(k, typeMap)) return name;
    if (const auto *member = k->to<IR::Member>()) {
        const auto *serEnum = serEnumMember(member, typeMap);
        if (serEnum == nullptr) return std::nullopt;
        const auto *type = typeMap->getType(member, true);
        const auto *enumType = type ? type->to<IR::Type_SerEnum>() : nullptr;
        int enumWidth =
            enumType ? typeMap->getTypeType(enumType->type, true)->width_bits() : keyWidth;
        // Only a translation of the key's type can give it another width.
        if (enumWidth != keyWidth) {
            error(ErrorType::ERR_UNSUPPORTED,
                  "%1%: a serializable enum value of %2% bits cannot stand for a key of %3% bits",
                  k, enumWidth, keyWidth);
            return std::nullopt;
        }
        const auto *value = serEnum->value->to<IR::Constant>();
        if (value == nullptr) {
            error(ErrorType::ERR_INVALID, "%1% invalid Member key expression", k);
            return std::nullopt;
        }
        return stringRepr(value, keyWidth);
    }
    if (const auto *cast = k->to<IR::Cast>())
        return convertSimpleKeyExpression(cast->expr, keyWidth, typeMap);
    invalidKeySet(k, "invalid key expression");
    return std::nullopt;
}

void P4RuntimeEntriesConverter::addTernary(p4v1::TableEntry *entry, int fieldId,
                                           const IR::Expression *k, int keyWidth,
                                           TypeMap *typeMap) const {
    if (k->is<IR::DefaultExpression>()) return;
    std::optional<std::string> value, mask;
    if (const auto *masked = k->to<IR::Mask>()) {
        auto v = simpleKeyExpressionValue(masked->left, typeMap);
        auto m = simpleKeyExpressionValue(masked->right, typeMap);
        if (!v || !m) return;
        if ((*v & *m) != *v) {
            warnMaskedOffBits(
                "%1%P4Runtime requires that Ternary matches have masked-off bits set to 0, "
                "updating value %2% to conform to the P4Runtime specification",
                masked);
            *v &= *m;
        }
        if (*m == 0) return;
        value = stringReprConstant(*v, keyWidth, placed(masked->left, masked));
        mask = stringReprConstant(*m, keyWidth, placed(masked->right, masked));
    } else {
        if (refusedErrorValue(k, typeMap, "ternary")) return;
        value = convertSimpleKeyExpression(k, keyWidth, typeMap);
        // A value refused was reported at the entry.
        if (!value) return;
        mask =
            stringReprConstant(Util::mask(static_cast<unsigned>(std::max(keyWidth, 0))), keyWidth);
    }
    if (!value || !mask) return;
    auto *field = entry->add_match();
    field->set_field_id(fieldId);
    field->mutable_ternary()->set_value(*value);
    field->mutable_ternary()->set_mask(*mask);
}

void P4RuntimeEntriesConverter::addLpm(p4v1::TableEntry *entry, int fieldId,
                                       const IR::Expression *k, int keyWidth,
                                       TypeMap *typeMap) const {
    if (k->is<IR::DefaultExpression>()) return;
    std::optional<std::string> value;
    int prefixLength = keyWidth;
    if (const auto *masked = k->to<IR::Mask>()) {
        auto v = simpleKeyExpressionValue(masked->left, typeMap);
        if (!v) return;
        if (keyWidth <= 0) {
            invalidKeySet(k, "invalid mask for LPM key");
            return;
        }
        // The mask is read as the value is: a serializable enum member or a
        // cast of a constant holds its bits as well as a literal does.
        auto maskValue = simpleKeyExpressionValue(masked->right, typeMap);
        if (!maskValue) return;
        // A signed key's values stand for their bits at the key's width: a
        // prefix mask of one has its top bit set.
        const auto width = static_cast<unsigned>(keyWidth);
        *v = Util::twosComplement(*v, width);
        const big_int m = Util::twosComplement(*maskValue, width);
        unsigned trailingZeros = m == 0 ? static_cast<unsigned>(keyWidth) : lowestSetBit(m);
        if (static_cast<long>(trailingZeros + bitsSet(m)) != keyWidth) {
            invalidKeySet(k, "invalid mask for LPM key");
            return;
        }
        if ((*v & m) != *v) {
            warnMaskedOffBits(
                "%1%P4Runtime requires that LPM matches have masked-off bits set to 0, updating "
                "value %2% to conform to the P4Runtime specification",
                masked);
            *v &= m;
        }
        if (m == 0) return;
        value = stringReprConstant(*v, keyWidth);
        prefixLength = keyWidth - static_cast<int>(trailingZeros);
    } else {
        if (refusedErrorValue(k, typeMap, "lpm")) return;
        value = convertSimpleKeyExpression(k, keyWidth, typeMap);
    }
    if (!value) return;
    auto *field = entry->add_match();
    field->set_field_id(fieldId);
    field->mutable_lpm()->set_value(*value);
    field->mutable_lpm()->set_prefix_len(prefixLength);
}

void P4RuntimeEntriesConverter::addRange(p4v1::TableEntry *entry, int fieldId,
                                         const IR::Expression *k, int keyWidth,
                                         TypeMap *typeMap) const {
    if (k->is<IR::DefaultExpression>()) return;
    std::optional<std::string> low, high;
    if (const auto *range = k->to<IR::Range>()) {
        auto start = simpleKeyExpressionValue(range->left, typeMap);
        auto end = simpleKeyExpressionValue(range->right, typeMap);
        if (!start || !end) return;
        if (*start > *end)
            error(ErrorType::ERR_INVALID, "%s Invalid range for table entry", range->srcInfo);
        big_int largest = Util::mask(static_cast<unsigned>(std::max(keyWidth, 0)));
        if (*start == 0 && *end == largest) return;
        low = stringReprConstant(*start, keyWidth, placed(range->left, range));
        high = stringReprConstant(*end, keyWidth, placed(range->right, range));
    } else {
        if (refusedErrorValue(k, typeMap, "range")) return;
        low = convertSimpleKeyExpression(k, keyWidth, typeMap);
        high = low;
    }
    if (!low || !high) return;
    auto *field = entry->add_match();
    field->set_field_id(fieldId);
    field->mutable_range()->set_low(*low);
    field->mutable_range()->set_high(*high);
}

void P4RuntimeEntriesConverter::addAction(p4v1::TableEntry *entry, const IR::Expression *actionExpr,
                                          ReferenceMap *refMap, TypeMap *typeMap) const {
    const auto *call = actionExpr->to<IR::MethodCallExpression>();
    const auto *path = call ? call->method->to<IR::PathExpression>() : nullptr;
    const auto *decl = path ? refMap->getDeclaration(path->path, true) : nullptr;
    const auto *action = decl ? decl->to<IR::P4Action>() : nullptr;
    if (action == nullptr) {
        error(ErrorType::ERR_INVALID, "%1%: invalid action in entries list", actionExpr);
        return;
    }
    auto *message = entry->mutable_action()->mutable_action();
    message->set_action_id(
        symbols.getId(P4RuntimeSymbolType::P4RT_ACTION(), action->controlPlaneName()));
    // The parameter ids of P4Info: each argument takes the id of the
    // parameter it binds.
    auto params = parametersOf(action);
    FieldIdAllocator<const IR::Parameter *> ids(params.begin(), params.end());
    auto bound = boundParameters(action, *call->arguments);
    for (size_t i = 0; i < bound.size(); ++i) {
        auto *param = message->add_params();
        if (bound[i] != nullptr) param->set_param_id(ids.getId(bound[i]));
        const auto *argument = call->arguments->at(i);
        if (auto value = stringRepr(*typeMap, argument->expression, argument, call))
            param->set_value(*value);
    }
}

namespace {

// The table's "largest_priority_wins", true unless it is the literal false.
bool largestPriorityWins(const IR::P4Table *table) {
    const auto *property = Helpers::getTableProperty(table, "largest_priority_wins"_cs);
    const auto *value = property ? property->value->to<IR::ExpressionValue>() : nullptr;
    const auto *literal = value ? value->expression->to<IR::BoolLiteral>() : nullptr;
    return literal == nullptr || literal->value;
}

}  // namespace

void P4RuntimeEntriesConverter::addTableEntries(const IR::TableBlock *tableBlock,
                                                ReferenceMap *refMap, TypeMap *typeMap,
                                                P4RuntimeArchHandlerIface *archHandler) {
    INTERNAL_CHECK(tableBlock != nullptr, "Null tableBlock");
    const auto *table = tableBlock->container;
    // P4Info leaves a hidden table out; entries for it would name a table id
    // the control plane does not know.
    if (isHidden(table)) return;
    const auto *entriesProperty =
        Helpers::getTableProperty(table, IR::TableProperties::entriesPropertyName);
    if (entriesProperty == nullptr) return;
    const auto *entriesList = entriesProperty->value->to<IR::EntriesList>();
    if (entriesList == nullptr) {
        error(ErrorType::ERR_INVALID, "%1%: must be a list of entries", entriesProperty);
        return;
    }
    // Entries match on the key; without a key list none can be converted.
    const auto *keyProperty =
        Helpers::getTableProperty(table, IR::TableProperties::keyPropertyName);
    const auto *key = keyProperty ? keyProperty->value->to<IR::Key>() : nullptr;
    if (key == nullptr) {
        if (keyProperty != nullptr)
            error(ErrorType::ERR_INVALID, "%1%: must be a key", keyProperty);
        return;
    }
    bool isConst = getConstTable(table);
    cstring tableName = archHandler->getControlPlaneName(tableBlock);
    uint32_t tableId = symbols.getId(P4RuntimeSymbolType::P4RT_TABLE(), tableName);
    int priority = static_cast<int>(entriesList->entries.size());

    const auto &core = P4CoreLibrary::instance();
    const auto &v1 = P4V1::V1Model::instance;
    std::vector<const IR::KeyElement *> elements(key->keyElements.begin(), key->keyElements.end());
    std::vector<cstring> kinds;
    bool needsPriority = false;
    for (const auto *element : elements) {
        kinds.push_back(matchKindOf(element, refMap));
        cstring kind = kinds.back();
        needsPriority = needsPriority || kind == core.ternaryMatch.name ||
                        kind == v1.rangeMatchType.name || kind == v1.optionalMatchType.name;
    }
    // The field ids of P4Info, selector keys and `id` annotations included.
    FieldIdAllocator<const IR::KeyElement *> fieldIds(elements.begin(), elements.end());
    // P4Runtime ranks the larger priority first: where the program ranks the
    // smaller one first, the priorities are mirrored, which keeps the order.
    std::set<std::string> keysSeen;
    std::optional<big_int> mirrorAround;
    // Where the priorities would leave P4Runtime's range (1 up to the largest
    // int; 0 is no priority there), they become ranks, 1 for the entry that
    // loses to all others: mirrored ones that would, and, where the largest
    // wins, a 0 among priorities that all fit an int (one beyond that is
    // refused below).
    std::set<big_int> byRank;
    bool largestWins = largestPriorityWins(table);
    if (!isConst && needsPriority) {
        std::set<big_int> given;
        for (const auto *e : entriesList->entries)
            if (const auto *constant = e->priority ? e->priority->to<IR::Constant>() : nullptr)
                given.insert(constant->value);
        if (!given.empty() && !largestWins) {
            mirrorAround = *given.rbegin() + 1;
            if (*mirrorAround - *given.begin() > INT_MAX) {
                byRank = std::move(given);
                mirrorAround.reset();
            }
        } else if (!given.empty() && *given.begin() < 1 && *given.rbegin() <= INT_MAX) {
            byRank = std::move(given);
        }
    }

    // A value of a type translated to a string for the controller has no
    // bytes: such an entry is left out, and said so when entries are written.
    auto stringTyped = [&](const IR::Expression *expression) {
        return hasNoControllerBytes(*typeMap, expression);
    };
    // A don't-care component of these match kinds is left out of the entry,
    // so it needs no bytes.
    auto omittedWhenDontCare = [&](cstring kind) {
        return kind == core.ternaryMatch.name || kind == core.lpmMatch.name ||
               kind == v1.rangeMatchType.name || kind == v1.optionalMatchType.name;
    };
    auto writable = [&](const IR::Entry *e) {
        const auto &components = e->keys->components;
        for (size_t i = 0; i < elements.size(); ++i) {
            if (!stringTyped(elements[i]->expression)) continue;
            if (i < components.size() && components.at(i)->is<IR::DefaultExpression>() &&
                omittedWhenDontCare(kinds[i]))
                continue;
            return false;
        }
        if (const auto *call = e->action->to<IR::MethodCallExpression>())
            for (const auto *argument : *call->arguments)
                if (stringTyped(argument->expression)) return false;
        return true;
    };

    for (const auto *e : entriesList->entries) {
        if (!writable(e)) {
            unwritable.push_back(e);
            continue;
        }
        auto *update = entries->add_updates();
        update->set_type(p4v1::Update::INSERT);
        auto *entry = update->mutable_entity()->mutable_table_entry();
        entry->set_table_id(tableId);

        const auto &components = e->keys->components;
        for (size_t i = 0; i < elements.size() && i < components.size(); ++i) {
            const auto *k = placedInEntry(components.at(i), e->keys->srcInfo, e->keys->srcInfo);
            const auto *keyType = typeMap->getType(elements[i]->expression, true);
            if (keyType == nullptr) continue;  // after an earlier error
            // Refused at the key already, which has no match field to fill.
            if (keyType->is<IR::Type_Enum>()) continue;
            int width = getTypeWidth(*keyType, *typeMap);
            int fieldId = static_cast<int>(fieldIds.getId(elements[i]));
            cstring kind = kinds[i];
            if (kind == core.exactMatch.name) {
                auto *field = entry->add_match();
                field->set_field_id(fieldId);
                auto *exact = field->mutable_exact();
                if (auto value = convertSimpleKeyExpression(k, width, typeMap))
                    exact->set_value(*value);
            } else if (kind == core.lpmMatch.name) {
                addLpm(entry, fieldId, k, width, typeMap);
            } else if (kind == core.ternaryMatch.name) {
                addTernary(entry, fieldId, k, width, typeMap);
            } else if (kind == v1.rangeMatchType.name) {
                addRange(entry, fieldId, k, width, typeMap);
            } else if (kind == v1.optionalMatchType.name) {
                if (k->is<IR::DefaultExpression>()) continue;
                auto *field = entry->add_match();
                field->set_field_id(fieldId);
                auto *optional = field->mutable_optional();
                if (auto value = convertSimpleKeyExpression(k, width, typeMap))
                    optional->set_value(*value);
            } else if (!k->is<IR::DefaultExpression>()) {
                // Placed at the match kind the key writes.
                error(ErrorType::ERR_UNSUPPORTED,
                      "%1%: match type not supported by P4Runtime serializer",
                      elements[i]->matchType);
            }
        }

        addAction(entry, e->action, refMap, typeMap);

        // Without priorities the key alone names an entry: a second one with
        // it would fail the write, and the pipeline leaves it out (it never
        // matches).
        if (!needsPriority) {
            std::string match;
            for (const auto &field : entry->match()) match += field.SerializeAsString();
            if (!keysSeen.insert(match).second) {
                entries->mutable_updates()->RemoveLast();
                continue;
            }
        }

        if (isConst) {
            entry->set_is_const(true);
            if (needsPriority) entry->set_priority(priority--);
        } else {
            entry->set_is_const(e->isConst);
            if (needsPriority) {
                INTERNAL_CHECK(e->priority != nullptr, "Null e->priority");
                const auto *constant = e->priority->to<IR::Constant>();
                if (constant == nullptr) {
                    error(ErrorType::ERR_EXPECTED, "%1%: entry should have priority", e);
                    return;
                }
                big_int given = mirrorAround ? *mirrorAround - constant->value : constant->value;
                if (!byRank.empty())
                    given = static_cast<int64_t>(
                        largestWins ? std::distance(byRank.begin(),
                                                    byRank.lower_bound(constant->value)) + 1
                                    : std::distance(byRank.upper_bound(constant->value),
                                                    byRank.end()) + 1);
                int value;
                if (given > INT_MAX || given < INT_MIN) {
                    error(ErrorType::ERR_OVERLIMIT, "%1$x: Value too large for int", constant);
                    value = given > 0 ? INT_MAX : INT_MIN;
                } else {
                    value = static_cast<int>(given);
                }
                entry->set_priority(value);
            }
        }
        // With priorities the key and the priority name an entry: a second
        // one with both fails the write, and the pipeline leaves it out.
        if (needsPriority) {
            std::string match = std::to_string(entry->priority()) + ":";
            for (const auto &field : entry->match()) match += field.SerializeAsString();
            if (!keysSeen.insert(match).second) {
                entries->mutable_updates()->RemoveLast();
                continue;
            }
        }

        if (Helpers::findAnnotation(e, "priority"_cs) != nullptr)
            warning(ErrorType::WARN_DEPRECATED,
                    "The @priority annotation on %1% is not part of the P4 specification, nor of "
                    "the P4Runtime specification, and will be ignored",
                    e);
    }
}

}  // namespace P4::ControlPlaneAPI
