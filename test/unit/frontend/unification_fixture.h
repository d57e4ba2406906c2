/*
 * Supplies short builders for IR types and two ways to solve a constraint over them. solveEquality
 * and solveCast work on the solver made in SetUp, so variables registered on it beforehand take
 * part and the caller can inspect the bindings. solveAlone and expectOutcome build a solver and a
 * capture per call, which suits tables of cases where one failure must not colour the next. Both
 * ways share the type map and the known substitution, so a setting changed there affects both.
 */
#ifndef TEST_UNIT_FRONTEND_UNIFICATION_FIXTURE_H_
#define TEST_UNIT_FRONTEND_UNIFICATION_FIXTURE_H_

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>

#include "frontends/p4/typeChecking/typeConstraints.h"
#include "frontends/p4/typeChecking/typeMap.h"
#include "ir/ir.h"
#include "test/unit/ir/diagnostics_capture.h"

namespace P4::Test {

/// Hand-built types and a solver over a fresh type map, one per case.
class Unification : public ::testing::Test {
 protected:
    Diagnostics diagnostics;
    TypeMap typeMap;
    TypeVariableSubstitution known;
    // Null until SetUp, which gtest runs before each test body. A derived fixture that overrides
    // SetUp has to call this one before using the solver.
    TypeConstraints* constraints = nullptr;
    /// The node every root constraint is made for; no position, so that
    /// reports are exact texts.
    const IR::Node* origin = new IR::PathExpression(IR::ID("x"));

    void SetUp() override { constraints = new TypeConstraints(&known, &typeMap); }

    static const IR::Type_Boolean* bool_() { return IR::Type_Boolean::get(); }
    // Each call makes a new node, so two bits(8) are equal in structure but not as pointers. A
    // test that later looks something up by node has to keep the pointer.
    static const IR::Type_Bits* bits(int width, bool isSigned = false) {
        return new IR::Type_Bits(width, isSigned);
    }
    static const IR::Type_Var* var(const char* name) { return new IR::Type_Var(IR::ID(name)); }
    static const IR::Type_Tuple* tuple(std::initializer_list<const IR::Type*> types) {
        return new IR::Type_Tuple(IR::Vector<IR::Type>(types));
    }
    static const IR::Type_List* list(std::initializer_list<const IR::Type*> types) {
        return new IR::Type_List(IR::Vector<IR::Type>(types));
    }
    static IR::IndexedVector<IR::StructField> fields(
        std::initializer_list<std::pair<const char*, const IR::Type*>> named) {
        IR::IndexedVector<IR::StructField> result;
        for (const auto& [name, type] : named)
            result.push_back(new IR::StructField(IR::ID(name), type));
        return result;
    }
    static const IR::Type_Struct* structType(
        const char* name, std::initializer_list<std::pair<const char*, const IR::Type*>> named) {
        return new IR::Type_Struct(IR::ID(name), fields(named));
    }
    // The size becomes a Constant node, which is what lets it be read back as a number.
    static const IR::Type_Array* stack(const IR::Type* element, int size) {
        return new IR::Type_Array(element, new IR::Constant(size));
    }
    static const IR::Annotation* optional() {
        return new IR::Annotation(Util::SourceInfo(), IR::ID("optional"),
                                  IR::Vector<IR::AnnotationToken>());
    }
    static const IR::Parameter* param(const char* name, IR::Direction direction,
                                      const IR::Type* type, bool isOptional = false) {
        IR::Vector<IR::Annotation> annotations;
        if (isOptional) annotations.push_back(optional());
        return new IR::Parameter(IR::ID(name), annotations, direction, type);
    }
    static const IR::ParameterList* params(std::initializer_list<const IR::Parameter*> ps) {
        IR::IndexedVector<IR::Parameter> result;
        for (const auto* p : ps) result.push_back(p);
        return new IR::ParameterList(result);
    }
    static const IR::TypeParameters* typeParams(std::initializer_list<const IR::Type_Var*> vs) {
        IR::IndexedVector<IR::Type_Var> result;
        for (const auto* v : vs) result.push_back(v);
        return new IR::TypeParameters(result);
    }

    /// Adds one constraint for `origin` and solves the set.
    TypeVariableSubstitution* solveEquality(const IR::Type* left, const IR::Type* right) {
        // Null means the constraint could not be solved. The error then lands in `diagnostics`,
        // unless the test has opened a capture of its own.
        constraints->addEqualityConstraint(origin, left, right);
        return constraints->solve();
    }
    TypeVariableSubstitution* solveCast(const IR::Type* left, const IR::Type* right) {
        constraints->addImplicitCastConstraint(origin, left, right);
        return constraints->solve();
    }

    /// Solves (left, right) alone, in a context of its own: the report, or
    /// the empty text when the constraint holds.
    std::string solveAlone(const IR::Type* left, const IR::Type* right) {
        // The capture is opened before the solver runs, so its text covers this pair alone.
        // Variables registered on `constraints` are not registered on this solver.
        Diagnostics local;
        TypeConstraints solver(&known, &typeMap);
        solver.addEqualityConstraint(origin, left, right);
        auto* solution = solver.solve();
        // A null solution and a reported error must come together: failing silently and reporting
        // an error despite a solution both fail here.
        EXPECT_EQ(solution == nullptr, local.errors() != 0) << local.text();
        return local.text();
    }
    /// (left, right) holds when `failure` is null, else fails saying it.
    void expectOutcome(const IR::Type* left, const IR::Type* right, const char* failure) {
        std::string text = solveAlone(left, right);
        // Success demands an empty text, while a failure is matched anywhere in the report, so a
        // table row can hold just the telling part of it.
        if (failure == nullptr)
            EXPECT_EQ(text, "") << left << " / " << right;
        else
            EXPECT_NE(text.find(failure), std::string::npos) << failure << "\n" << text;
    }

    /// The text of the one report: "'x'" and the indented explanation.
    std::string report() const { return diagnostics.text(); }
};

}  // namespace P4::Test

#endif  // TEST_UNIT_FRONTEND_UNIFICATION_FIXTURE_H_
