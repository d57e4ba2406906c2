#include "frontends/p4/sharedInstanceNames.h"

#include "lib/error.h"
#include "lib/written_text.h"

namespace P4 {

namespace {

bool samePlace(const Util::SourceInfo& a, const Util::SourceInfo& b) {
    return a.isValid() && b.isValid() && a.getSources() == b.getSources() &&
           a.getStart() == b.getStart() && a.getEnd() == b.getEnd();
}

}  // namespace

std::vector<SharedInstanceNames::Record>& SharedInstanceNames::records() {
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
    Util::SourceInfo known, other;
    if (find(declaration, &known, &other)) return;
    bool globalName = name.startsWith(".");
    Util::SourceInfo prefixedBy;
    if (globalName)
        for (const auto& p : prefixed())
            if (p.name == name && samePlace(p.declaration, declaration)) prefixedBy = p.instance;
    records().push_back({declaration, first, second, globalName, prefixedBy});
}

bool SharedInstanceNames::find(const Util::SourceInfo& declaration, Util::SourceInfo* first,
                               Util::SourceInfo* second) {
    for (const auto& r : records()) {
        if (!samePlace(r.declaration, declaration)) continue;
        *first = r.first;
        *second = r.second;
        return true;
    }
    return false;
}

bool SharedInstanceNames::report(const Util::SourceInfo& declaration, const char* kind,
                                 cstring name) {
    for (auto& r : records()) {
        if (!samePlace(r.declaration, declaration)) continue;
        if (r.reported) return true;
        r.reported = true;
        // Renaming the instances cannot part a global name: the
        // declaration is what has to change.
        if (r.globalName && r.prefixedBy.isValid()) {
            error(ErrorType::ERR_DUPLICATE,
                  "%1%'%2%': the %3% copied for this instance and for '%4%'%5% is named %6% in "
                  "both: it is copied for instance '%7%'%8%, whose name begins with '.', so no "
                  "instance around it prefixes it",
                  r.second, Util::writtenText(r.second), kind, Util::writtenText(r.first),
                  r.first, name, Util::writtenText(r.prefixedBy), r.prefixedBy);
            return true;
        }
        if (r.globalName) {
            error(ErrorType::ERR_DUPLICATE,
                  "%1%'%2%': the %3% copied for this instance and for '%4%'%5% is named %6% in "
                  "both: the name its declaration%7% gives begins with '.', so no instance "
                  "prefixes it",
                  r.second, Util::writtenText(r.second), kind, Util::writtenText(r.first),
                  r.first, name, r.declaration);
            return true;
        }
        error(ErrorType::ERR_DUPLICATE,
              "%1%'%2%': the %3% copied for this instance and for '%4%'%5% is named %6% in both: "
              "instances under one name (a direct call names its instance after the control or "
              "parser it calls) give their copies one control-plane name",
              r.second, Util::writtenText(r.second), kind, Util::writtenText(r.first), r.first,
              name);
        return true;
    }
    return false;
}

}  // namespace P4
