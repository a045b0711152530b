#pragma once
// Removal helpers shared by the server items that keep groups and cameras of a server's lists.
#include <cstdint>
#include <map>
#include <vector>

#include "serverman/ServerManInst.h"
#include "serverman/ServerManTree.h"

namespace ServerMan {

// Removes a group and every group below it, children first, without recursion: a chain of nested
// groups is as deep as a server makes it. `enter(key)` prepares a group (sends its cameras away)
// and answers whether it is one of the caller's; `leave(key)` removes it once its sub-groups are
// gone. Each group's next sibling is read before that group is removed.
template <typename Enter, typename Leave>
void RemoveGroupBranch(IServerManTree& tree, uint32_t top, Enter enter, Leave leave) {
    struct Level {
        uint32_t group;
        uint32_t nextChild;
    };
    if (!enter(top))
        return;
    std::vector<Level> path{{top, tree.GetFirstChildGroupFromGroup(top)}};
    while (!path.empty()) {
        const uint32_t child = path.back().nextChild;
        if (child == 0) {
            const uint32_t group = path.back().group;
            path.pop_back();
            leave(group);
            continue;
        }
        path.back().nextChild = tree.GetNextSibGroup(child);
        if (enter(child))
            path.push_back({child, tree.GetFirstChildGroupFromGroup(child)});
    }
}

// Takes one group of an item's lists out of the tree, between its pre-remove and remove events:
// its item is deleted and its entries in the key map (key to id) and the group map (id to node
// holding the item) go.
template <typename GroupMap>
void ForgetGroup(IServerManInstImpSink& sink, IServerManTree& tree, std::map<uint32_t, uint32_t>& keys,
                 GroupMap& groups, uint32_t key) {
    auto id = keys.find(key);
    if (id == keys.end())
        return;
    auto node = groups.find(id->second);
    if (node == groups.end())
        return;
    sink.OnGroupPreRemove(key);
    node->second.item.reset();
    keys.erase(id);
    groups.erase(node);
    tree.RemoveGroup(key);
    sink.OnGroupRemove(key);
}

// Removes, smallest id first, every entry of an id-ordered map that is not marked kept; a removal
// may take other entries with it. The same as restarting from the first entry after each removal.
template <typename Map, typename Kept, typename Remove>
void RemoveUnkept(const Map& items, Kept kept, Remove remove) {
    std::vector<uint32_t> gone;
    for (const auto& [id, node] : items)
        if (!kept(node))
            gone.push_back(id);
    for (uint32_t id : gone)
        remove(id);
}

}  // namespace ServerMan
