/*
 * Keeps servers, groups and cameras as nodes in three maps, with siblings chained into doubly
 * linked lists by key and 0 meaning none. The public changes only fill in kind and parent and go
 * through Add, Move or Remove, which rest on Link and Unlink. Those two keep a per-list index of
 * sort keys in step through Enter and Leave, both of which need the node's links in place.
 * SetOrder feeds the index, and NextInOrder reads it to find an item's place without a walk.
 * Getters answer 0 for an unknown key.
 */
#include "serverman/ServerManTree.h"

#include <cstddef>

namespace ServerMan {

CServerManTree::Map& CServerManTree::MapOf(Kind kind) {
    return kind == Kind::Server ? m_servers : kind == Kind::Group ? m_groups : m_cameras;
}

// The pointer goes into an unordered_map, whose elements stay put when others are added, so it
// holds until this node is erased. Add refuses key 0, so looking up 0 gives null, and callers use
// that to detect the end of a list.
CServerManTree::Node* CServerManTree::Find(Kind kind, uint32_t key) {
    Map& map = MapOf(kind);
    auto it = map.find(key);
    return it == map.end() ? nullptr : &it->second;
}

// Only a server may have no parent key, and it then hangs under m_root. For groups and cameras a
// server parent wins over a group parent. Null means that the parent is not in the tree.
CServerManTree::Node* CServerManTree::ParentOf(Kind kind, const Node& node) {
    if (kind == Kind::Server)
        return node.parentServer == 0 ? &m_root : Find(Kind::Server, node.parentServer);
    if (node.parentServer != 0)
        return Find(Kind::Server, node.parentServer);
    return node.parentGroup != 0 ? Find(Kind::Group, node.parentGroup) : nullptr;
}

// Returns a reference so that LinkAt and Unlink can rewrite the list head in place.
uint32_t& CServerManTree::FirstChild(Node& parent, Kind kind) {
    return kind == Kind::Server  ? parent.firstServer
           : kind == Kind::Group ? parent.firstGroup
                                 : parent.firstCamera;
}

uint32_t& CServerManTree::LastChild(Node& parent, Kind kind) {
    return kind == Kind::Server  ? parent.lastServer
           : kind == Kind::Group ? parent.lastGroup
                                 : parent.lastCamera;
}

// Links `node` (parent fields already set) under its parent. A predecessor that is not a child of
// that parent is treated as "append", so a caller's mistake cannot tie two lists together.
bool CServerManTree::Link(Kind kind, uint32_t key, Node& node, bool append, uint32_t after) {
    // Enter compares the node with its neighbours, so it has to wait until the links are set, and
    // it is skipped when linking failed.
    if (!LinkAt(kind, key, node, append, after))
        return false;
    Enter(kind, key, node);
    return true;
}

bool CServerManTree::LinkAt(Kind kind, uint32_t key, Node& node, bool append, uint32_t after) {
    Node* parent = ParentOf(kind, node);
    if (parent == nullptr)
        return false;
    uint32_t& first = FirstChild(*parent, kind);
    uint32_t& last = LastChild(*parent, kind);
    node.next = node.prev = 0;
    // In an empty list the node becomes both head and tail, whatever position was asked for.
    if (first == 0) {
        first = last = key;
        return true;
    }
    Node* pred = nullptr;
    if (!append && after != 0) {
        pred = Find(kind, after);
        // The node's parent fields are already set, so it would pass the parent test as its own
        // predecessor. The comparison with key stops it from being linked to itself.
        if (pred == nullptr || after == key || ParentOf(kind, *pred) != parent)
            append = true;
    }
    if (append) {
        Node* tail = Find(kind, last);
        if (tail == nullptr)
            return false;
        node.prev = last;
        tail->next = key;
        // This also changes the parent's tail, because `last` is a reference into the parent node.
        last = key;
    } else if (pred == nullptr) {
        // Reached only for a predecessor of 0, since an unusable one has been turned into an
        // append above.
        Node* head = Find(kind, first);
        node.next = first;
        if (head != nullptr)
            head->prev = key;
        first = key;
    } else {
        // Inserting 9 after 1 in the list 1, 2 gives 1, 9, 2: 9 takes its next from 1 before 1 is
        // pointed at 9. If the predecessor was the tail, no next node is found and 9 becomes the
        // tail.
        node.prev = after;
        node.next = pred->next;
        pred->next = key;
        if (Node* next = Find(kind, node.next))
            next->prev = key;
        else
            last = key;
    }
    return true;
}

void CServerManTree::Unlink(Kind kind, Node& node) {
    // Must come first: Leave finds the list through the parent fields and the neighbours through
    // the links, and all of these are cleared below.
    Leave(kind, node);
    Node* parent = ParentOf(kind, node);
    // Taking 2 out of 1, 2, 3 sets the next of 1 to 3 and the prev of 3 to 1. At either end the
    // parent's first or last key changes instead, if the parent is still in the tree.
    if (node.prev == 0) {
        if (parent != nullptr)
            FirstChild(*parent, kind) = node.next;
    } else if (Node* prev = Find(kind, node.prev)) {
        prev->next = node.next;
    }
    if (Node* next = Find(kind, node.next))
        next->prev = node.prev;
    else if (parent != nullptr)
        LastChild(*parent, kind) = node.prev;
    node.parentServer = node.parentGroup = node.next = node.prev = 0;
}

void CServerManTree::Add(Kind kind, uint32_t key, uint32_t parentServer, uint32_t parentGroup, bool append,
                         uint32_t after) {
    // 0 is reserved for "none" in every link, and a second add of the same key would overwrite the
    // links of the existing node.
    if (key == 0 || MapOf(kind).count(key) != 0)
        return;
    Node node;
    node.parentServer = parentServer;
    node.parentGroup = parentGroup;
    if (kind != Kind::Server && parentServer == 0 && parentGroup == 0)
        return;
    // Checked before the node is stored, so a refused add leaves nothing behind. An item that
    // names itself as parent is refused too, because its key is not in the map yet.
    if (ParentOf(kind, node) == nullptr)
        return;
    Node& stored = MapOf(kind)[key];
    stored = node;
    Link(kind, key, stored, append, after);
}

void CServerManTree::Move(Kind kind, uint32_t key, uint32_t parentServer, uint32_t parentGroup, bool append,
                          uint32_t after) {
    Node* node = Find(kind, key);
    if (node == nullptr || (kind != Kind::Server && parentServer == 0 && parentGroup == 0))
        return;
    // A stand-alone node carries the new parent through the checks, so a refused move leaves the
    // real node where it was.
    Node target;
    target.parentServer = parentServer;
    target.parentGroup = parentGroup;
    // A group may not move below itself: that would detach a whole branch from the tree.
    if (kind == Kind::Group) {
        // With group 3 inside 2 inside 1, moving 1 below 3 climbs 3, 2, 1, meets the key and is
        // refused. The climb ends at a group directly under a server, whose parentGroup is 0.
        for (uint32_t g = parentGroup; g != 0;) {
            if (g == key)
                return;
            Node* up = Find(Kind::Group, g);
            g = up == nullptr ? 0 : up->parentGroup;
        }
    }
    // The same rule for servers. Their parents can only be servers, so following parentServer
    // covers the whole chain.
    if (kind == Kind::Server) {
        for (uint32_t s = parentServer; s != 0;) {
            if (s == key)
                return;
            Node* up = Find(Kind::Server, s);
            s = up == nullptr ? 0 : up->parentServer;
        }
    }
    if (ParentOf(kind, target) == nullptr)
        return;
    // The node leaves its old list before the predecessor is looked up, so the new place is found
    // among the other siblings. Its children and sort key stay with it.
    Unlink(kind, *node);
    node->parentServer = parentServer;
    node->parentGroup = parentGroup;
    Link(kind, key, *node, append, after);
}

// Takes out this one node only. Nodes below it stay in their maps with the old parent key, which
// is why Unlink accepts a missing parent and Leave a missing index.
void CServerManTree::Remove(Kind kind, uint32_t key) {
    Node* node = Find(kind, key);
    if (node == nullptr)
        return;
    Unlink(kind, *node);
    MapOf(kind).erase(key);
    if (kind != Kind::Camera) {
        // Drops the indexes of the child lists, so that a later item with the same key does not
        // inherit their counts.
        for (Kind members : {Kind::Server, Kind::Group, Kind::Camera})
            m_orders.erase(ListOf(members, kind == Kind::Group, key));
    }
}

CServerManTree::ListId CServerManTree::ListOf(Kind kind, bool groupParent, uint32_t parent) {
    // Packs the list identity into 64 bits: the parent in the low 32, the parent type in bit 32,
    // the member kind above. The cameras of group 7 get 0x500000007 and those of server 7 get
    // 0x400000007, so equal keys of different kinds do not collide. The casts come before the
    // shifts because 33 is too far for a 32-bit value.
    return static_cast<ListId>(kind) << 33 | static_cast<ListId>(groupParent) << 32 | parent;
}

// Has to prefer the server parent just as ParentOf does, or a node would be counted in a list
// other than the one it is linked in.
CServerManTree::ListId CServerManTree::ListOf(Kind kind, const Node& node) {
    if (kind == Kind::Server || node.parentServer != 0)
        return ListOf(kind, false, node.parentServer);
    return ListOf(kind, true, node.parentGroup);
}

size_t CServerManTree::OutOfOrder(const Node* a, const Node* b) {
    if (a == nullptr || b == nullptr)
        return 0;
    // Only a strictly rising pair of non-empty keys counts as ordered: "a", "b" gives 0, while
    // "b", "b" or an empty key on either side gives 1. A missing neighbour forms no pair and gives
    // 0.
    return a->order.empty() || b->order.empty() || !(a->order < b->order) ? 1 : 0;
}

// With the node there are two pairs, prev-node and node-next; without it they shrink to the single
// pair prev-next.
size_t CServerManTree::OutOfOrderAround(Kind kind, const Node& node, bool without) {
    const Node* prev = node.prev == 0 ? nullptr : Find(kind, node.prev);
    const Node* next = node.next == 0 ? nullptr : Find(kind, node.next);
    return without ? OutOfOrder(prev, next) : OutOfOrder(prev, &node) + OutOfOrder(&node, next);
}

// Counts a just linked node into its list's index.
void CServerManTree::Enter(Kind kind, uint32_t key, const Node& node) {
    ListOrder& list = m_orders[ListOf(kind, node)];
    // Swaps the old pair for the two new ones. Putting "d" between "a" and "c" replaces an ordered
    // pair by a-d and d-c, of which the second is out of order, so the count grows by 1.
    list.outOfOrder =
        list.outOfOrder + OutOfOrderAround(kind, node, false) - OutOfOrderAround(kind, node, true);
    if (node.order.empty())
        ++list.unkeyed;
    else
        list.keyed.emplace(node.order, key);
}

// Takes a node that is still linked out of its list's index.
void CServerManTree::Leave(Kind kind, const Node& node) {
    auto it = m_orders.find(ListOf(kind, node));
    if (it == m_orders.end())
        return;
    ListOrder& list = it->second;
    // The reverse of Enter, so it needs the same links and the same sort key that the node was
    // entered with.
    list.outOfOrder =
        list.outOfOrder + OutOfOrderAround(kind, node, true) - OutOfOrderAround(kind, node, false);
    if (node.order.empty())
        --list.unkeyed;
    else
        list.keyed.erase(node.order);
}

void CServerManTree::SetOrder(Kind kind, uint32_t key, std::string order) {
    Node* node = Find(kind, key);
    if (node == nullptr || node->order == order)
        return;
    // The key changes between Leave and Enter, so the old one is counted out before the new one is
    // counted in. The node keeps its place in the list; only the index changes.
    Leave(kind, *node);
    node->order = std::move(order);
    Enter(kind, key, *node);
}

bool CServerManTree::NextInOrder(Kind kind, uint32_t key, uint32_t& next) {
    const Node* node = Find(kind, key);
    if (node == nullptr || node->order.empty())
        return false;
    auto it = m_orders.find(ListOf(kind, *node));
    if (it == m_orders.end())
        return false;
    const ListOrder& list = it->second;
    // The count as it would be with this node taken out, since the node itself may stand in the
    // wrong place. For keys a, d, b, c the total is 1; asking for d gives 1 + 0 - 1 = 0, so the
    // others are in order.
    const size_t othersOutOfOrder =
        list.outOfOrder + OutOfOrderAround(kind, *node, true) - OutOfOrderAround(kind, *node, false);
    // The unkeyed test is needed besides the count, because a single sibling without a key forms
    // no pair once this node is left out.
    if (list.unkeyed != 0 || othersOutOfOrder != 0)
        return false;
    // The search is strictly above the node's own key, so its own entry is skipped. In the example
    // nothing follows d, and next becomes 0.
    auto after = list.keyed.upper_bound(node->order);
    next = after == list.keyed.end() ? 0 : after->second;
    return true;
}

uint32_t CServerManTree::GetParentServerFromServer(uint32_t server) {
    Node* n = Find(Kind::Server, server);
    return n == nullptr ? 0 : n->parentServer;
}

// Gives 0 for a server that is itself at the top, not its own key. With 3 below 2 below 1, asking
// for 3 starts at 2 and climbs to 1, whose parent is 0.
uint32_t CServerManTree::GetTopServer(uint32_t server) {
    Node* n = Find(Kind::Server, server);
    if (n == nullptr || n->parentServer == 0)
        return 0;
    uint32_t top = n->parentServer;
    // Bounded by the number of servers, so a broken chain cannot loop.
    for (size_t steps = 0; steps < m_servers.size(); ++steps) {
        Node* up = Find(Kind::Server, top);
        if (up == nullptr || up->parentServer == 0)
            break;
        top = up->parentServer;
    }
    return top;
}

// 0 means either the end of the list or an unknown key, here and in the other sibling getters;
// HasServer tells the two apart.
uint32_t CServerManTree::GetNextSibServer(uint32_t server) {
    Node* n = Find(Kind::Server, server);
    return n == nullptr ? 0 : n->next;
}

uint32_t CServerManTree::GetPrevSibServer(uint32_t server) {
    Node* n = Find(Kind::Server, server);
    return n == nullptr ? 0 : n->prev;
}

uint32_t CServerManTree::GetFirstChildServerFromServer(uint32_t server) {
    // Key 0 stands for the root here, which is how a walk over the top-level servers starts. The
    // group and camera getters below have no such case and return 0.
    if (server == 0)
        return m_root.firstServer;
    Node* n = Find(Kind::Server, server);
    return n == nullptr ? 0 : n->firstServer;
}

uint32_t CServerManTree::GetFirstChildGroupFromServer(uint32_t server) {
    Node* n = Find(Kind::Server, server);
    return n == nullptr ? 0 : n->firstGroup;
}

uint32_t CServerManTree::GetFirstChildCameraFromServer(uint32_t server) {
    Node* n = Find(Kind::Server, server);
    return n == nullptr ? 0 : n->firstCamera;
}

// Climbs through nested groups until one hangs directly under a server, so the result may be
// several levels up. The step limit ends the climb even if the chain were circular.
uint32_t CServerManTree::GetParentServerFromGroup(uint32_t group) {
    Node* n = Find(Kind::Group, group);
    for (size_t steps = 0; n != nullptr && steps <= m_groups.size(); ++steps) {
        if (n->parentServer != 0)
            return n->parentServer;
        n = Find(Kind::Group, n->parentGroup);
    }
    return 0;
}

uint32_t CServerManTree::GetParentGroupFromGroup(uint32_t group) {
    Node* n = Find(Kind::Group, group);
    return n == nullptr ? 0 : n->parentGroup;
}

uint32_t CServerManTree::GetNextSibGroup(uint32_t group) {
    Node* n = Find(Kind::Group, group);
    return n == nullptr ? 0 : n->next;
}

uint32_t CServerManTree::GetPrevSibGroup(uint32_t group) {
    Node* n = Find(Kind::Group, group);
    return n == nullptr ? 0 : n->prev;
}

uint32_t CServerManTree::GetFirstChildGroupFromGroup(uint32_t group) {
    Node* n = Find(Kind::Group, group);
    return n == nullptr ? 0 : n->firstGroup;
}

uint32_t CServerManTree::GetFirstChildCameraFromGroup(uint32_t group) {
    Node* n = Find(Kind::Group, group);
    return n == nullptr ? 0 : n->firstCamera;
}

uint32_t CServerManTree::GetParentServerFromCamera(uint32_t camera) {
    Node* n = Find(Kind::Camera, camera);
    if (n == nullptr)
        return 0;
    // A camera inside a group has no server key of its own, so the answer comes from the group
    // chain.
    return n->parentServer != 0 ? n->parentServer : GetParentServerFromGroup(n->parentGroup);
}

uint32_t CServerManTree::GetParentGroupFromCamera(uint32_t camera) {
    Node* n = Find(Kind::Camera, camera);
    return n == nullptr ? 0 : n->parentGroup;
}

uint32_t CServerManTree::GetNextSibCamera(uint32_t camera) {
    Node* n = Find(Kind::Camera, camera);
    return n == nullptr ? 0 : n->next;
}

uint32_t CServerManTree::GetPrevSibCamera(uint32_t camera) {
    Node* n = Find(Kind::Camera, camera);
    return n == nullptr ? 0 : n->prev;
}

// The append flag separates the two forms: a predecessor of 0 here means the front, while the form
// without one goes to the end.
void CServerManTree::AddServer(uint32_t key, uint32_t parent, uint32_t after) {
    Add(Kind::Server, key, parent, 0, false, after);
}
void CServerManTree::AddServer(uint32_t key, uint32_t parent) {
    Add(Kind::Server, key, parent, 0, true, 0);
}
// Exactly one parent argument is filled in and the other is 0, which is how ParentOf tells a group
// under a server from one under a group.
void CServerManTree::AddGroupToServer(uint32_t key, uint32_t server, uint32_t after) {
    Add(Kind::Group, key, server, 0, false, after);
}
void CServerManTree::AddGroupToServer(uint32_t key, uint32_t server) {
    Add(Kind::Group, key, server, 0, true, 0);
}
void CServerManTree::AddGroup(uint32_t key, uint32_t group, uint32_t after) {
    Add(Kind::Group, key, 0, group, false, after);
}
void CServerManTree::AddGroup(uint32_t key, uint32_t group) {
    Add(Kind::Group, key, 0, group, true, 0);
}
void CServerManTree::AddCameraToServer(uint32_t key, uint32_t server, uint32_t after) {
    Add(Kind::Camera, key, server, 0, false, after);
}
void CServerManTree::AddCameraToServer(uint32_t key, uint32_t server) {
    Add(Kind::Camera, key, server, 0, true, 0);
}
void CServerManTree::AddCamera(uint32_t key, uint32_t group, uint32_t after) {
    Add(Kind::Camera, key, 0, group, false, after);
}
void CServerManTree::AddCamera(uint32_t key, uint32_t group) {
    Add(Kind::Camera, key, 0, group, true, 0);
}
void CServerManTree::RemoveServer(uint32_t server) {
    Remove(Kind::Server, server);
}
void CServerManTree::RemoveGroup(uint32_t group) {
    Remove(Kind::Group, group);
}
void CServerManTree::RemoveCamera(uint32_t camera) {
    Remove(Kind::Camera, camera);
}
void CServerManTree::MoveServer(uint32_t key, uint32_t parent, uint32_t after) {
    Move(Kind::Server, key, parent, 0, false, after);
}
void CServerManTree::MoveServer(uint32_t key, uint32_t parent) {
    Move(Kind::Server, key, parent, 0, true, 0);
}
void CServerManTree::MoveGroupToServer(uint32_t key, uint32_t server, uint32_t after) {
    Move(Kind::Group, key, server, 0, false, after);
}
void CServerManTree::MoveGroupToServer(uint32_t key, uint32_t server) {
    Move(Kind::Group, key, server, 0, true, 0);
}
void CServerManTree::MoveGroup(uint32_t key, uint32_t group, uint32_t after) {
    Move(Kind::Group, key, 0, group, false, after);
}
void CServerManTree::MoveGroup(uint32_t key, uint32_t group) {
    Move(Kind::Group, key, 0, group, true, 0);
}
// Move writes both parent fields, so the 0 for the group clears the camera's former group and the
// server becomes its only parent.
void CServerManTree::MoveCameraToServer(uint32_t key, uint32_t server, uint32_t after) {
    Move(Kind::Camera, key, server, 0, false, after);
}
void CServerManTree::MoveCameraToServer(uint32_t key, uint32_t server) {
    Move(Kind::Camera, key, server, 0, true, 0);
}
void CServerManTree::MoveCamera(uint32_t key, uint32_t group, uint32_t after) {
    Move(Kind::Camera, key, 0, group, false, after);
}
void CServerManTree::MoveCamera(uint32_t key, uint32_t group) {
    Move(Kind::Camera, key, 0, group, true, 0);
}

}  // namespace ServerMan
