/*
 * Keeps a table from non-zero group keys to group items and spreads the six group events to
 * registered sinks. Outside callers see IGroupManage, which asks about groups and registers sinks;
 * IGroupManageEx adds the feeding side, since it takes in items and is itself an IGroupManageSink.
 * An event handed to CGroupManage goes to its CGroupManageObservable, which drops key 0 and raises
 * the rest as an operator object holding the key. Five of the six events take that path inline,
 * while OnGroupRemove is declared apart from them.
 */
#pragma once
// Camera groups by key: the group table, tree questions and the six group events.
#include <cstdint>
#include <map>
#include <string>

#include "serverman/Observable.h"
#include "serverman/ServerManSinks.h"

namespace ServerMan {

class CServerManInst;
class IGroupItem;

class IGroupManage {
public:
    virtual void Register(IGroupManageSink* sink) = 0;
    virtual bool Unregister(IGroupManageSink* sink) = 0;
    virtual uint32_t GetGroupCount() = 0;
    virtual bool HasGroup(uint32_t key) = 0;
    virtual uint32_t GetGroupID(uint32_t key) = 0;
    virtual uint32_t GetParentServerFromGroup(uint32_t key) = 0;
    virtual uint32_t GetTopServerFromGroup(uint32_t key) = 0;
    virtual uint32_t GetParentGroupFromGroup(uint32_t key) = 0;
    virtual uint32_t GetFirstChildGroupFromGroup(uint32_t key) = 0;
    virtual uint32_t GetNextSibGroup(uint32_t key) = 0;
    virtual uint32_t GetPrevSibGroup(uint32_t key) = 0;
    virtual uint32_t GetFirstChildCameraFromGroup(uint32_t key) = 0;
    virtual int32_t GetGroupType(uint32_t key) = 0;
    virtual int32_t GetGroupFlags(uint32_t key) = 0;
    virtual const wchar_t* GetGroupName(uint32_t key) = 0;
    virtual ~IGroupManage() = default;
};

// Joins the questions and the event entry points in one interface, so whoever holds it can add an
// item and then announce it by calling OnGroupAppend on the same object.
class IGroupManageEx : public IGroupManage, public IGroupManageSink {
public:
    virtual void AddGroupItem(IGroupItem* item) = 0;
    virtual IGroupItem* GetGroupItem(uint32_t key) = 0;
};

// Each event method packs its arguments into the CEventOperator alias that names the matching sink
// method, then hands it to Raise. A new group event needs both an alias and a guarded method here.
class CGroupManageObservable : public IServerManObservable<IGroupManageSink> {
public:
    using CAppendOperator = CEventOperator<IGroupManageSink, &IGroupManageSink::OnGroupAppend, uint32_t>;
    using CPreRemoveOperator =
        CEventOperator<IGroupManageSink, &IGroupManageSink::OnGroupPreRemove, uint32_t>;
    using CRemoveOperator = CEventOperator<IGroupManageSink, &IGroupManageSink::OnGroupRemove, uint32_t>;
    using CRenameOperator = CEventOperator<IGroupManageSink, &IGroupManageSink::OnGroupRename, uint32_t>;
    using CMoveOperator = CEventOperator<IGroupManageSink, &IGroupManageSink::OnGroupMove, uint32_t>;
    using CTypeOperator = CEventOperator<IGroupManageSink, &IGroupManageSink::OnGroupType, uint32_t>;

    void OnGroupAppend(uint32_t key) override {
        // Key 0 means no group, as in HasGroup, so sinks never receive it from this class.
        if (key != 0)
            Raise(CAppendOperator(key));
    }
    void OnGroupPreRemove(uint32_t key) override {
        if (key != 0)
            Raise(CPreRemoveOperator(key));
    }
    void OnGroupRemove(uint32_t key) override {
        if (key != 0)
            Raise(CRemoveOperator(key));
    }
    void OnGroupRename(uint32_t key) override {
        if (key != 0)
            Raise(CRenameOperator(key));
    }
    void OnGroupMove(uint32_t key) override {
        if (key != 0)
            Raise(CMoveOperator(key));
    }
    void OnGroupType(uint32_t key) override {
        if (key != 0)
            Raise(CTypeOperator(key));
    }
};

class CGroupManage : public IGroupManageEx {
public:
    explicit CGroupManage(CServerManInst* inst) : m_inst(inst) {}

    void Register(IGroupManageSink* sink) override { m_observable.Register(sink); }
    bool Unregister(IGroupManageSink* sink) override { return m_observable.Unregister(sink); }
    uint32_t GetGroupCount() override;
    // The test for 0 comes first, so 0 is answered false whatever the map holds.
    bool HasGroup(uint32_t key) override { return key != 0 && m_groups.count(key) != 0; }
    uint32_t GetGroupID(uint32_t key) override;
    uint32_t GetParentServerFromGroup(uint32_t key) override;
    uint32_t GetTopServerFromGroup(uint32_t key) override;
    uint32_t GetParentGroupFromGroup(uint32_t key) override;
    uint32_t GetFirstChildGroupFromGroup(uint32_t key) override;
    uint32_t GetNextSibGroup(uint32_t key) override;
    uint32_t GetPrevSibGroup(uint32_t key) override;
    uint32_t GetFirstChildCameraFromGroup(uint32_t key) override;
    int32_t GetGroupType(uint32_t key) override;
    int32_t GetGroupFlags(uint32_t key) override;
    const wchar_t* GetGroupName(uint32_t key) override;
    void AddGroupItem(IGroupItem* item) override;
    IGroupItem* GetGroupItem(uint32_t key) override;
    // Not part of IGroupManage or IGroupManageEx, so it can be called only through a CGroupManage.
    bool SetGroupName(uint32_t key, const wchar_t* name);

    void OnGroupAppend(uint32_t key) override { m_observable.OnGroupAppend(key); }
    void OnGroupPreRemove(uint32_t key) override { m_observable.OnGroupPreRemove(key); }
    void OnGroupRemove(uint32_t key) override;
    void OnGroupRename(uint32_t key) override { m_observable.OnGroupRename(key); }
    void OnGroupMove(uint32_t key) override { m_observable.OnGroupMove(key); }
    void OnGroupType(uint32_t key) override { m_observable.OnGroupType(key); }

private:
    CServerManInst* m_inst;
    CGroupManageObservable m_observable;
    // Raw pointers: destroying the map deletes no item, so an entry must not be used once its item
    // is gone.
    std::map<uint32_t, IGroupItem*> m_groups;
    std::wstring m_emptyName;
};

}  // namespace ServerMan
