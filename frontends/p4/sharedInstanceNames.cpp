/*
 * Remembers, in two static lists, which pairs of instances gave copies of a declaration one
 * control-plane name, and turns a matching pair into a duplicate-name error. A note from
 * notePrefixed() has to arrive before the pair it explains, because record() copies the noted
 * instance into the new record at that moment. report() finds the best record through recordFor()
 * and words the error by where the shared name came from. The lists outlive a compilation, so
 * clear() has to run between two.
 */
#include "frontends/p4/sharedInstanceNames.h"

#include <string_view>

#include "lib/error.h"
#include "lib/written_text.h"

namespace P4 {

namespace {

// Compares source spans, not nodes, so clones that keep their position still match. An invalid
// position matches nothing, not even another invalid one.
bool samePlace(const Util::SourceInfo& a, const Util::SourceInfo& b) {
    return a.isValid() && b.isValid() && a.getSources() == b.getSources() &&
           a.getStart() == b.getStart() && a.getEnd() == b.getEnd();
}

}  // namespace

std::vector<SharedInstanceNames::Record>& SharedInstanceNames::records() {
    // recordFor() returns pointers into this vector; a later push_back may move the elements and
    // leave such a pointer dangling.
    static std::vector<Record> all;
    return all;
}

std::vector<SharedInstanceNames::Prefixed>& SharedInstanceNames::prefixed() {
    static std::vector<Prefixed> all;
    return all;
}

void SharedInstanceNames::clear() {
    records().clear();
    prefixed().clear();
}

void SharedInstanceNames::notePrefixed(const Util::SourceInfo& declaration, cstring name,
                                       const Util::SourceInfo& instance) {
    if (!declaration.isValid()) return;
    for (const auto& p : prefixed())
        if (p.name == name && samePlace(p.declaration, declaration)) return;
    prefixed().push_back({declaration, name, instance});
}

void SharedInstanceNames::record(const Util::SourceInfo& declaration,
                                 const Util::SourceInfo& first, const Util::SourceInfo& second,
                                 cstring name) {
    if (!declaration.isValid()) return;
    // The first pair wins: a third instance sharing the name adds nothing, and the error shows the
    // first two.
    for (const auto& r : records())
        if (r.name == name && samePlace(r.declaration, declaration)) return;
    Util::SourceInfo prefixedBy;
    // Without a matching note prefixedBy stays invalid, which report() takes to mean that the
    // declaration itself gives the dot.
    if (name.startsWith("."))
        for (const auto& p : prefixed())
            if (p.name == name && samePlace(p.declaration, declaration)) prefixedBy = p.instance;
    records().push_back({declaration, first, second, name, prefixedBy});
}

SharedInstanceNames::Record* SharedInstanceNames::recordFor(const Util::SourceInfo& declaration,
                                                            cstring name) {
    Record* first = nullptr;
    Record* named = nullptr;
    size_t namedLength = 0;
    std::string_view wanted = name.string_view();
    if (!wanted.empty() && wanted.front() == '.') wanted.remove_prefix(1);
    for (auto& r : records()) {
        if (!samePlace(r.declaration, declaration)) continue;
        if (first == nullptr) first = &r;
        // The checks name the copy in full, maybe with the names of the
        // blocks around the caller in front.
        std::string_view shared = r.name.string_view();
        if (!shared.empty() && shared.front() == '.') shared.remove_prefix(1);
        // The match must start at a dot: "inst.t" names "c.inst.t" (8 - 6 - 1 = 1, a dot) but not
        // "myinst.t", where index 1 is 'y'. The strict size test keeps that index from wrapping
        // below zero.
        bool names = wanted == shared ||
                     (wanted.size() > shared.size() &&
                      wanted.substr(wanted.size() - shared.size()) == shared &&
                      wanted[wanted.size() - shared.size() - 1] == '.');
        // The longest match wins, so "c.inst.t" prefers a record "inst.t" over "t"; between equal
        // lengths the later record wins.
        if (names && shared.size() >= namedLength) {
            named = &r;
            namedLength = shared.size();
        }
    }
    return named != nullptr ? named : first;
}

bool SharedInstanceNames::report(const Util::SourceInfo& declaration, const char* kind,
                                 cstring name) {
    Record* found = recordFor(declaration, name);
    if (found == nullptr) return false;
    // A reference, so that setting the flag changes the stored record and a repeated report stays
    // silent yet returns true.
    Record& r = *found;
    if (r.reported) return true;
    r.reported = true;
    bool globalName = r.name.startsWith(".");
    // Renaming the instances cannot part a global name: the
    // declaration is what has to change.
    if (globalName && r.prefixedBy.isValid()) {
        error(ErrorType::ERR_DUPLICATE,
              "%1%'%2%': the %3% copied for this instance and for '%4%'%5% is named %6% in "
              "both: it is copied for instance '%7%'%8%, whose name begins with '.', so no "
              "instance around it prefixes it",
              r.second, Util::writtenText(r.second), kind, Util::writtenText(r.first),
              r.first, name, Util::writtenText(r.prefixedBy), r.prefixedBy);
        return true;
    }
    if (globalName) {
        error(ErrorType::ERR_DUPLICATE,
              "%1%'%2%': the %3% copied for this instance and for '%4%'%5% is named %6% in "
              "both: the name its declaration%7% gives begins with '.', so no instance "
              "prefixes it",
              r.second, Util::writtenText(r.second), kind, Util::writtenText(r.first),
              r.first, name, r.declaration);
        return true;
    }
    // The message prints the caller's name, which may be longer than the recorded one.
    error(ErrorType::ERR_DUPLICATE,
          "%1%'%2%': the %3% copied for this instance and for '%4%'%5% is named %6% in both: "
          "instances under one name (a direct call names its instance after the control or "
          "parser it calls) give their copies one control-plane name",
          r.second, Util::writtenText(r.second), kind, Util::writtenText(r.first), r.first,
          name);
    return true;
}

}  // namespace P4
