/*
 * Places list entries with a min-heap of indexes that are ready and a table of those still waiting
 * for a parent id. Placing an id moves its waiting children to the heap.
 */
#include "serverman/group/ParentsFirst.h"

#include <functional>
#include <queue>
#include <unordered_map>
#include <unordered_set>

namespace ServerMan {

std::vector<size_t> OrderParentsFirst(const std::vector<std::pair<uint32_t, uint32_t>>& entries) {
    // Entries that can be placed, earliest first; the others wait for their parent.
    std::priority_queue<size_t, std::vector<size_t>, std::greater<>> ready;
    std::unordered_map<uint32_t, std::vector<size_t>> waiting;
    for (size_t i = 0; i < entries.size(); ++i) {
        const auto& [id, parent] = entries[i];
        if (id == 0)
            continue;
        if (parent == 0)
            ready.push(i);
        else
            waiting[parent].push_back(i);
    }
    std::vector<size_t> ordered;
    std::unordered_set<uint32_t> placed;
    while (!ready.empty()) {
        // The smallest ready index wins: for (2,1), (1,0), (3,0), index 1 is placed first, which
        // frees index 0 ahead of index 2, giving 1, 0, 2.
        const size_t i = ready.top();
        ready.pop();
        const uint32_t id = entries[i].first;
        if (!placed.insert(id).second)
            continue;
        ordered.push_back(i);
        if (auto children = waiting.find(id); children != waiting.end()) {
            for (size_t child : children->second)
                ready.push(child);
            waiting.erase(children);
        }
    }
    return ordered;
}

}  // namespace ServerMan
