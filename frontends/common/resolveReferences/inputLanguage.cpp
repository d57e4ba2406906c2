/*
 * Answers through one process-wide function pointer; while that is null, the answer is false.
 */
#include "frontends/common/resolveReferences/inputLanguage.h"

namespace P4 {

namespace {
bool (*languageQuery)() = nullptr;
}  // namespace

bool inputIsP4_14() { return languageQuery != nullptr && languageQuery(); }

void setInputLanguageQuery(bool (*query)()) { languageQuery = query; }

}  // namespace P4
