#pragma once
// The parents-first order in which a server's group list enters the tree.
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

namespace ServerMan {

// Orders (group id, parent id) entries so that a parent comes before its children: again and
// again the earliest entry that can be placed (parent 0, or a parent placed before) is taken, an
// entry whose id was placed before is dropped, and entries whose parent is never placed (missing
// parents, cycles) are left out; id 0 is skipped. Answers indexes into `entries`, in n log n.
std::vector<size_t> OrderParentsFirst(const std::vector<std::pair<uint32_t, uint32_t>>& entries);

}  // namespace ServerMan
