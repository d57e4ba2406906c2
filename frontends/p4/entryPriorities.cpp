/*
 * Settles the priorities of a table's non-constant entries and the order in which they are listed.
 * If no entry has a priority, all are numbered from 1 in steps of `priority_delta`, in the
 * direction that favours earlier entries. If any has one, the first must, and an entry without one
 * counts on from its predecessor; a list found out of order is then sorted. Constant entries,
 * tables without keys and keys matched solely by exact or lpm get no computed priorities. After an
 * error that stops the work, the list is returned as it stands.
 */
#include "frontends/p4/entryPriorities.h"

#include <algorithm>
#include <cstdint>
#include <map>

#include "frontends/p4/coreLibrary.h"
#include "lib/error.h"
#include "lib/exceptions.h"

namespace P4 {

namespace {

// Priorities are 32-bit unsigned numbers wherever they are read later.
constexpr uint64_t maxPriority = 0xFFFFFFFFull;

const IR::Property* findProperty(const IR::P4Table* table, cstring name) {
    const IR::IDeclaration* decl = table->properties->properties.getDeclaration(name);
    return decl ? decl->to<IR::Property>() : nullptr;
}

/// The value of an explicit priority, or false (reported) out of range.
bool priorityValue(const IR::Constant* constant, uint64_t& value) {
    // The constant has arbitrary precision, so its range is tested before the cast, which could
    // otherwise lose high bits. `value` is left untouched on failure.
    if (constant->value < 0 || constant->value > maxPriority) {
        constant->asUnsigned();  // reports the value
        return false;
    }
    value = static_cast<uint64_t>(constant->value);
    return true;
}

/// A computed priority is placed at its entry: a later check of its range
/// then points at the entry that got it.
IR::Entry* withPriority(const IR::Entry* entry, uint64_t priority) {
    return new IR::Entry(entry->srcInfo, entry->annotations, entry->isConst,
                         new IR::Constant(entry->srcInfo, big_int(priority)), entry->keys,
                         entry->action, entry->singleton);
}

}  // namespace

// Match kinds are compared by name: exact and lpm need no priority, and any other kind, such as
// ternary, does. The name must resolve to exactly one declaration; none or several is an internal
// error.
bool EntryPriorities::requiresPriority(const IR::KeyElement* element) const {
    const IR::Path* path = element->matchType->path;
    DeclVector decls = lookupMatchKind(path->name);
    const IR::Declaration_ID* decl =
        decls.size() == 1 ? decls.front()->to<IR::Declaration_ID>() : nullptr;
    if (decl == nullptr) INTERNAL_BUG("%1%: could not find declaration", element->matchType);
    const auto& core = P4CoreLibrary::instance();
    return decl->name.name != core.exactMatch.name && decl->name.name != core.lpmMatch.name;
}

const IR::Node* EntryPriorities::preorder(IR::EntriesList* list) {
    const auto* table = findContext<IR::P4Table>();
    INTERNAL_CHECK(table != nullptr, "Null table");
    const IR::Property* ep = findProperty(table, IR::TableProperties::entriesPropertyName);
    INTERNAL_CHECK(ep != nullptr, "Null ep");
    auto& entries = list->entries;
    // Holes left by earlier passes take no part.
    if (std::any_of(entries.begin(), entries.end(), [](const IR::Entry* e) { return !e; }))
        entries.erase(std::remove(entries.begin(), entries.end(), nullptr), entries.end());

    const IR::Entry* firstWithPriority = nullptr;
    for (const IR::Entry* entry : entries)
        if (entry->priority != nullptr) {
            firstWithPriority = entry;
            break;
        }
    // The `const` tested here is that of the entries property, not of single entries. Such a list
    // gets no priorities at all, and a written one is an error.
    if (ep->isConstant) {
        if (firstWithPriority != nullptr)
            error(ErrorType::ERR_INVALID, "%1%: Table with 'const' entries cannot have priorities",
                  firstWithPriority);
        return list;
    }
    bool explicitMode = firstWithPriority != nullptr;

    // A value that is not a boolean literal is reported, and the default, true, stays in force.
    bool largestWins = true;
    if (const auto* property = findProperty(table, "largest_priority_wins"_cs)) {
        const auto* value = property->value->to<IR::ExpressionValue>();
        const auto* literal = value ? value->expression->to<IR::BoolLiteral>() : nullptr;
        if (literal == nullptr)
            error(ErrorType::ERR_INVALID, "%1% must be a boolean expression", property);
        else
            largestWins = literal->value;
    }
    // A delta that is not a constant is reported and 1 is used; one out of range ends the work.
    // The 32-bit limit also keeps the 64-bit sums below from wrapping.
    uint64_t delta = 1;
    if (const auto* property = findProperty(table, "priority_delta"_cs)) {
        const auto* value = property->value->to<IR::ExpressionValue>();
        const auto* constant = value ? value->expression->to<IR::Constant>() : nullptr;
        if (constant == nullptr) {
            error(ErrorType::ERR_INVALID, "%1% must be a constant numeric expression", property);
        } else if (constant->value < 0 || constant->value > maxPriority) {
            error(ErrorType::ERR_INVALID, "%1% must be a positive value", constant);
            return list;
        } else {
            delta = static_cast<uint64_t>(constant->value);
        }
    }

    const IR::Property* keyProperty = findProperty(table, IR::TableProperties::keyPropertyName);
    if (keyProperty == nullptr) return list;
    const auto* key = keyProperty->value->to<IR::Key>();
    if (key == nullptr) {
        error(ErrorType::ERR_INVALID, "%1%: must be a key", keyProperty);
        return list;
    }
    if (key->keyElements.empty()) return list;
    bool needed = false;
    for (const IR::KeyElement* element : key->keyElements)
        if (requiresPriority(element)) {
            needed = true;
            break;
        }
    if (!needed) {
        if (explicitMode)
            error(ErrorType::ERR_UNSUPPORTED,
                  "%1% key match type does not require priorities, but some are specified", key);
        return list;
    }

    // A computed priority beyond 32 bits is reported, never handed on.
    auto overflow = [&]() {
        error(ErrorType::ERR_OVERLIMIT, "%1% Overflow in priority computation", table);
        return list;
    };

    // Holds the priority for the next entry to be numbered; in explicit mode a written priority
    // overwrites it, and later entries count on from there.
    uint64_t running = 1;
    if (!explicitMode) {
        size_t n = entries.size();
        for (size_t k = 0; k < n; k++) {
            // Numbers rise from 1, so when the largest wins they are handed out from the last
            // entry to the first. With three entries and a delta of 10, positions 2, 1 and 0 get
            // 1, 11 and 21; when the smallest wins, positions 0, 1 and 2 get them.
            size_t i = largestWins ? n - 1 - k : k;
            INTERNAL_CHECK(entries[i]->priority == nullptr, "%1%: Priority found?", entries[i]);
            if (running > maxPriority) return overflow();
            entries[i] = withPriority(entries[i], running);
            running += delta;
        }
        return list;
    }

    uint64_t previous = 0;
    bool reorder = false;
    // Maps each priority to the first entry that had it; later duplicates are reported against
    // that one.
    std::map<uint64_t, const IR::Entry*> seen;
    for (size_t i = 0; i < entries.size(); i++) {
        const IR::Entry* entry = entries[i];
        if (entry->priority != nullptr) {
            const auto* constant = entry->priority->to<IR::Constant>();
            if (constant == nullptr) {
                error(ErrorType::ERR_INVALID, "%1% must be a constant", entry->priority);
                return list;
            }
            if (!priorityValue(constant, running)) return list;
        } else if (i == 0) {
            error(ErrorType::ERR_EXPECTED, "%1% entry must have a priority", entry);
            return list;
        } else {
            if (running > maxPriority) return overflow();
            entry = withPriority(entry, running);
            entries[i] = entry;
        }
        // A warning about two entries is silenced by a noWarn on either.
        auto silenced = [](int kind, const IR::Entry* first, const IR::Entry* second) {
            return silences(first, kind) || silences(second, kind);
        };
        auto [it, inserted] = seen.emplace(running, entry);
        if (!inserted && !silenced(ErrorType::WARN_DUPLICATE_PRIORITIES, it->second, entry))
            warn(ErrorType::WARN_DUPLICATE_PRIORITIES, "%1% and %2% have the same priority %3%",
                 it->second, entry, running);
        // Neighbours are compared, and equal priorities count as in order. Just the first
        // misplaced pair is considered for a warning; if a noWarn silences it, later pairs are not
        // reported, but the list is sorted all the same.
        if (!reorder && i > 0 && (largestWins ? previous < running : previous > running)) {
            if (!silenced(ErrorType::WARN_ENTRIES_OUT_OF_ORDER, entries[i - 1], entry))
                warn(ErrorType::WARN_ENTRIES_OUT_OF_ORDER,
                     "%1% (priority %2%) and %3% (priority %4%) have priorities out of order",
                     entries[i - 1], previous, entry, running);
            reorder = true;
        }
        // With a delta of 10 and a written 100, the next two entries get 90 and 80 when the
        // largest wins, 110 and 120 when the smallest does.
        uint64_t next;
        if (largestWins) {
            if (running < delta) return overflow();
            next = running - delta;
        } else {
            next = running + delta;
            if (next < running) return overflow();
        }
        previous = running;
        running = next;
    }
    if (reorder) {
        // Equal priorities keep the order in which they were written.
        auto priorityOf = [](const IR::Entry* e) {
            // The loop above left a constant on every entry or returned early, so the cast cannot
            // give null.
            return e->priority->to<IR::Constant>()->value;
        };
        // Puts the winning entry first: 10, 30, 20 becomes 30, 20, 10 when the largest wins and
        // 10, 20, 30 otherwise.
        std::stable_sort(entries.begin(), entries.end(),
                         [&](const IR::Entry* a, const IR::Entry* b) {
                             return largestWins ? priorityOf(a) > priorityOf(b)
                                                : priorityOf(a) < priorityOf(b);
                         });
    }
    return list;
}

}  // namespace P4
