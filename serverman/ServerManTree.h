#pragma once
// The shape of everything logged in to: servers, sub-servers, groups and cameras as keys with
// parent, sibling and first-child links. Items live in the managers; the tree keeps only keys.
#include <cstdint>
#include <map>
#include <string>
#include <unordered_map>

namespace ServerMan {

class IServerManTree {
public:
    virtual bool HasServer(uint32_t server) = 0;
    virtual uint32_t GetServerCount() = 0;
    virtual uint32_t GetParentServerFromServer(uint32_t server) = 0;
    virtual uint32_t GetTopServer(uint32_t server) = 0;
    virtual uint32_t GetNextSibServer(uint32_t server) = 0;
    virtual uint32_t GetPrevSibServer(uint32_t server) = 0;
    virtual uint32_t GetFirstChildServerFromServer(uint32_t server) = 0;
    virtual uint32_t GetFirstChildGroupFromServer(uint32_t server) = 0;
    virtual uint32_t GetFirstChildCameraFromServer(uint32_t server) = 0;
    virtual bool HasGroup(uint32_t group) = 0;
    virtual uint32_t GetGroupCount() = 0;
    virtual uint32_t GetParentServerFromGroup(uint32_t group) = 0;
    virtual uint32_t GetParentGroupFromGroup(uint32_t group) = 0;
    virtual uint32_t GetNextSibGroup(uint32_t group) = 0;
    virtual uint32_t GetPrevSibGroup(uint32_t group) = 0;
    virtual uint32_t GetFirstChildGroupFromGroup(uint32_t group) = 0;
    virtual uint32_t GetFirstChildCameraFromGroup(uint32_t group) = 0;
    virtual bool HasCamera(uint32_t camera) = 0;
    virtual uint32_t GetCameraCount() = 0;
    virtual uint32_t GetParentServerFromCamera(uint32_t camera) = 0;
    virtual uint32_t GetParentGroupFromCamera(uint32_t camera) = 0;
    virtual uint32_t GetNextSibCamera(uint32_t camera) = 0;
    virtual uint32_t GetPrevSibCamera(uint32_t camera) = 0;
    // The forms with a predecessor insert after it (at the front for 0); the others append.
    virtual void AddServer(uint32_t key, uint32_t parent, uint32_t after) = 0;
    virtual void AddServer(uint32_t key, uint32_t parent) = 0;
    virtual void AddGroupToServer(uint32_t key, uint32_t server, uint32_t after) = 0;
    virtual void AddGroupToServer(uint32_t key, uint32_t server) = 0;
    virtual void AddGroup(uint32_t key, uint32_t group, uint32_t after) = 0;
    virtual void AddGroup(uint32_t key, uint32_t group) = 0;
    virtual void AddCameraToServer(uint32_t key, uint32_t server, uint32_t after) = 0;
    virtual void AddCameraToServer(uint32_t key, uint32_t server) = 0;
    virtual void AddCamera(uint32_t key, uint32_t group, uint32_t after) = 0;
    virtual void AddCamera(uint32_t key, uint32_t group) = 0;
    virtual void RemoveServer(uint32_t server) = 0;
    virtual void RemoveGroup(uint32_t group) = 0;
    virtual void RemoveCamera(uint32_t camera) = 0;
    virtual void MoveServer(uint32_t key, uint32_t parent, uint32_t after) = 0;
    virtual void MoveServer(uint32_t key, uint32_t parent) = 0;
    virtual void MoveGroupToServer(uint32_t key, uint32_t server, uint32_t after) = 0;
    virtual void MoveGroupToServer(uint32_t key, uint32_t server) = 0;
    virtual void MoveGroup(uint32_t key, uint32_t group, uint32_t after) = 0;
    virtual void MoveGroup(uint32_t key, uint32_t group) = 0;
    virtual void MoveCameraToServer(uint32_t key, uint32_t server, uint32_t after) = 0;
    virtual void MoveCameraToServer(uint32_t key, uint32_t server) = 0;
    virtual void MoveCamera(uint32_t key, uint32_t group, uint32_t after) = 0;
    virtual void MoveCamera(uint32_t key, uint32_t group) = 0;
    virtual ~IServerManTree() = default;
};

class CServerManTree : public IServerManTree {
public:
    bool HasServer(uint32_t server) override { return m_servers.count(server) != 0; }
    uint32_t GetServerCount() override { return static_cast<uint32_t>(m_servers.size()); }
    uint32_t GetParentServerFromServer(uint32_t server) override;
    uint32_t GetTopServer(uint32_t server) override;
    uint32_t GetNextSibServer(uint32_t server) override;
    uint32_t GetPrevSibServer(uint32_t server) override;
    uint32_t GetFirstChildServerFromServer(uint32_t server) override;
    uint32_t GetFirstChildGroupFromServer(uint32_t server) override;
    uint32_t GetFirstChildCameraFromServer(uint32_t server) override;
    bool HasGroup(uint32_t group) override { return m_groups.count(group) != 0; }
    uint32_t GetGroupCount() override { return static_cast<uint32_t>(m_groups.size()); }
    uint32_t GetParentServerFromGroup(uint32_t group) override;
    uint32_t GetParentGroupFromGroup(uint32_t group) override;
    uint32_t GetNextSibGroup(uint32_t group) override;
    uint32_t GetPrevSibGroup(uint32_t group) override;
    uint32_t GetFirstChildGroupFromGroup(uint32_t group) override;
    uint32_t GetFirstChildCameraFromGroup(uint32_t group) override;
    bool HasCamera(uint32_t camera) override { return m_cameras.count(camera) != 0; }
    uint32_t GetCameraCount() override { return static_cast<uint32_t>(m_cameras.size()); }
    uint32_t GetParentServerFromCamera(uint32_t camera) override;
    uint32_t GetParentGroupFromCamera(uint32_t camera) override;
    uint32_t GetNextSibCamera(uint32_t camera) override;
    uint32_t GetPrevSibCamera(uint32_t camera) override;
    void AddServer(uint32_t key, uint32_t parent, uint32_t after) override;
    void AddServer(uint32_t key, uint32_t parent) override;
    void AddGroupToServer(uint32_t key, uint32_t server, uint32_t after) override;
    void AddGroupToServer(uint32_t key, uint32_t server) override;
    void AddGroup(uint32_t key, uint32_t group, uint32_t after) override;
    void AddGroup(uint32_t key, uint32_t group) override;
    void AddCameraToServer(uint32_t key, uint32_t server, uint32_t after) override;
    void AddCameraToServer(uint32_t key, uint32_t server) override;
    void AddCamera(uint32_t key, uint32_t group, uint32_t after) override;
    void AddCamera(uint32_t key, uint32_t group) override;
    void RemoveServer(uint32_t server) override;
    void RemoveGroup(uint32_t group) override;
    void RemoveCamera(uint32_t camera) override;
    void MoveServer(uint32_t key, uint32_t parent, uint32_t after) override;
    void MoveServer(uint32_t key, uint32_t parent) override;
    void MoveGroupToServer(uint32_t key, uint32_t server, uint32_t after) override;
    void MoveGroupToServer(uint32_t key, uint32_t server) override;
    void MoveGroup(uint32_t key, uint32_t group, uint32_t after) override;
    void MoveGroup(uint32_t key, uint32_t group) override;
    void MoveCameraToServer(uint32_t key, uint32_t server, uint32_t after) override;
    void MoveCameraToServer(uint32_t key, uint32_t server) override;
    void MoveCamera(uint32_t key, uint32_t group, uint32_t after) override;
    void MoveCamera(uint32_t key, uint32_t group) override;

    // One record shape for all three kinds; fields a kind does not have stay 0.
    struct Node {
        uint32_t parentServer = 0;
        uint32_t parentGroup = 0;
        uint32_t next = 0;
        uint32_t prev = 0;
        uint32_t firstServer = 0;
        uint32_t firstGroup = 0;
        uint32_t firstCamera = 0;
        // The last children, so that appending to a long list does not walk it.
        uint32_t lastServer = 0;
        uint32_t lastGroup = 0;
        uint32_t lastCamera = 0;
        // Sort key bytes the facade last gave for this item (empty: none yet).
        std::string order;
    };
    enum class Kind { Server, Group, Camera };

    // The facade's sort keys, compared as plain bytes. The tree indexes each list by them and
    // counts the neighbours that stand out of order, so that re-sorting an item among siblings
    // that are already in order needs no walk. An empty key withdraws the item from the index.
    void SetOrder(Kind kind, uint32_t key, std::string order);
    // The first sibling of `key` whose sort key follows key's (0: none), when every other sibling
    // has a sort key and they stand in order; false otherwise (the caller walks the list).
    bool NextInOrder(Kind kind, uint32_t key, uint32_t& next);

private:
    using Map = std::unordered_map<uint32_t, Node>;
    Map& MapOf(Kind kind);
    Node* Find(Kind kind, uint32_t key);
    Node* ParentOf(Kind kind, const Node& node);
    static uint32_t& FirstChild(Node& parent, Kind kind);
    static uint32_t& LastChild(Node& parent, Kind kind);
    bool Link(Kind kind, uint32_t key, Node& node, bool append, uint32_t after);
    bool LinkAt(Kind kind, uint32_t key, Node& node, bool append, uint32_t after);
    void Unlink(Kind kind, Node& node);

    // One list of siblings: the kind of its members, whether the parent is a group, the parent.
    using ListId = uint64_t;
    struct ListOrder {
        std::map<std::string, uint32_t> keyed;  // members with a sort key
        size_t unkeyed = 0;
        size_t outOfOrder = 0;  // neighbours (a, b) that are not both keyed with a's key below b's
    };
    static ListId ListOf(Kind kind, bool groupParent, uint32_t parent);
    static ListId ListOf(Kind kind, const Node& node);
    static size_t OutOfOrder(const Node* a, const Node* b);
    // How many neighbours around `node` stand out of order, with it and without it.
    size_t OutOfOrderAround(Kind kind, const Node& node, bool without);
    void Enter(Kind kind, uint32_t key, const Node& node);
    void Leave(Kind kind, const Node& node);
    void Add(Kind kind, uint32_t key, uint32_t parentServer, uint32_t parentGroup, bool append,
             uint32_t after);
    void Move(Kind kind, uint32_t key, uint32_t parentServer, uint32_t parentGroup, bool append,
              uint32_t after);
    void Remove(Kind kind, uint32_t key);

    Map m_servers;
    Map m_groups;
    Map m_cameras;
    Node m_root;
    std::unordered_map<ListId, ListOrder> m_orders;
};

}  // namespace ServerMan
