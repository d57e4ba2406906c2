/*
 * Declares the visitor that counts extern declarations and uses, writing its counters straight
 * into a caller's metrics record while the name sets stay private to the pass.
 */
#ifndef FRONTENDS_P4_METRICS_EXTERNALOBJECTSMETRIC_H_
#define FRONTENDS_P4_METRICS_EXTERNALOBJECTSMETRIC_H_

#include <map>
#include <set>

#include "frontends/p4/metrics/metricsStructure.h"
#include "ir/ir.h"
#include "ir/visitor.h"

namespace P4 {

/// Extern functions and types declared, and their uses.
class ExternalObjectsMetricPass : public Inspector {
    // Not owned: the record passed to the constructor must outlive the pass.
    ExternMetrics *metrics;
    std::set<cstring> externFunctionNames;
    std::set<cstring> externTypeNames;
    // Extern type name to the names of its methods; the Member handler needs it to tell a method
    // from another member.
    std::map<cstring, std::set<cstring>> externTypeMethods;

 public:
    explicit ExternalObjectsMetricPass(ExternMetrics &metrics) : metrics(&metrics) {
        setName("ExternalObjectsMetricPass");
    }
    void postorder(const IR::Method *node) override;
    void postorder(const IR::Type_Extern *node) override;
    void postorder(const IR::MethodCallExpression *node) override;
    void postorder(const IR::Declaration_Instance *node) override;
    void postorder(const IR::Member *node) override;
    void postorder(const IR::P4Program *) override;
};

}  // namespace P4

#endif  // FRONTENDS_P4_METRICS_EXTERNALOBJECTSMETRIC_H_
