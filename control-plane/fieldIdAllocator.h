/*
 * Gives each element of a range a numeric id at construction and answers lookups by getId
 * afterwards. Two passes share assignedIds: the first records the explicit ids, the second numbers
 * the rest around them, so an explicit id late in the range is not handed out earlier. For
 * example, plain, @id(1), plain gives 2, 1, 3.
 */
#ifndef CONTROL_PLANE_FIELDIDALLOCATOR_H_
#define CONTROL_PLANE_FIELDIDALLOCATOR_H_

#include <cstdint>
#include <map>
#include <set>

#include "control-plane/p4RuntimeSymbolTable.h"
#include "lib/error.h"
#include "lib/exceptions.h"

namespace P4::ControlPlaneAPI {

/// The P4Runtime ids of the fields of one key, action or struct: the `id`
/// annotation where given, else 1, 2, 3, ... by position, skipping the
/// explicit ones.
template <typename T>
class FieldIdAllocator {
 public:
    template <typename It>
    FieldIdAllocator(It begin, It end) {
        for (auto it = begin; it != end; ++it) {
            auto id = getIdAnnotation(*it);
            if (!id) continue;
            if (*id == 0)
                error(ErrorType::ERR_INVALID, "%1%: 0 is not a valid @id value",
                      annotatedShown(*it));
            else if (assignedIds.count(*id) != 0)
                error(ErrorType::ERR_DUPLICATE, "%1%: @id %2% is used multiple times",
                      annotatedShown(*it), *id);
            // Recorded even after an error, so getId still finds the element.
            ids[*it] = *id;
            assignedIds.insert(*id);
        }
        uint32_t counter = 1;
        for (auto it = begin; it != end; ++it) {
            if (ids.count(*it) != 0) {
                // An explicit element uses up a position: @id(7), plain, plain gives 7, 2, 3.
                ++counter;
                continue;
            }
            while (assignedIds.count(counter) != 0) {
                ++counter;
                // The counter is unsigned, so passing the largest uint32_t wraps it to 0.
                if (counter == 0) INTERNAL_BUG("Cannot allocate default id for field");
            }
            ids[*it] = counter;
            assignedIds.insert(counter);
        }
    }

    uint32_t getId(T element) const {
        auto it = ids.find(element);
        INTERNAL_CHECK(it != ids.end(), "Missing id allocation");
        return it->second;
    }

 private:
    std::set<uint32_t> assignedIds;
    std::map<T, uint32_t> ids;  // keyed by node; only looked up
};

}  // namespace P4::ControlPlaneAPI

#endif  // CONTROL_PLANE_FIELDIDALLOCATOR_H_
