#ifndef FRONTENDS_COMMON_RESOLVEREFERENCES_INPUTLANGUAGE_H_
#define FRONTENDS_COMMON_RESOLVEREFERENCES_INPUTLANGUAGE_H_

namespace P4 {

/// Whether the program being compiled was written in P4_14 (whose names may
/// be used before their declaration). The compiler driver installs the
/// query that reads its parser options; without one the answer is false.
bool inputIsP4_14();
void setInputLanguageQuery(bool (*query)());

}  // namespace P4

#endif  // FRONTENDS_COMMON_RESOLVEREFERENCES_INPUTLANGUAGE_H_
