/*
 * Joins two sides: the tree's notifications come in through the nested CTreeSink, and the
 * application's sinks are reached through Raise. Queries rely on the two managers passed to the
 * constructor, while the only group data kept here is the cache of upper-case names.
 */
#pragma once
// The application's view of the server tree's groups (see IGroupKernelMan.h).
#include <cstdint>
#include <map>
#include <string>

#include "app/config/RegisterMan.h"
#include "app/model/servers/IGroupKernelMan.h"
#include "serverman/ServerManSinks.h"

class ICameraKernelMan;
namespace ServerMan {
class IGroupManageEx;
}

class CGroupKernelMan : public IGroupKernelMan, public ISingletonBase {
public:
    // Both pointers are kept but not owned. The group manager must outlive this object, because
    // the destructor unregisters from it.
    CGroupKernelMan(ICameraKernelMan* cameraKernel, ServerMan::IGroupManageEx* groupManage);
    ~CGroupKernelMan() override;
    // A copy's sink would still point at the original kernel and would not be registered with the
    // tree.
    CGroupKernelMan(const CGroupKernelMan&) = delete;
    CGroupKernelMan& operator=(const CGroupKernelMan&) = delete;

    void OnGroupAppend(uint32_t group) override;
    void OnGroupPreRemove(uint32_t group) override;
    void OnGroupRemove(uint32_t group) override;
    void OnGroupMove(uint32_t group) override;
    void OnGroupRename(uint32_t group) override;

    int GetGroupCount() override;
    bool HasGroup(uint32_t group) override;
    uint32_t GetParentServerFromGroup(uint32_t group) override;
    uint32_t GetTopServerFromGroup(uint32_t group) override;
    uint32_t GetParentGroupFromGroup(uint32_t group) override;
    uint32_t GetNextSibGroup(uint32_t group) override;
    uint32_t GetPrevSibGroup(uint32_t group) override;
    uint32_t GetFirstSibGroup(uint32_t group) override;
    uint32_t GetLastSibGroup(uint32_t group) override;
    uint32_t GetFirstChildGroupFromGroup(uint32_t group) override;
    uint32_t GetFirstChildCameraFromGroup(uint32_t group) override;
    uint32_t GetLastChildGroupFromGroup(uint32_t group) override;
    uint32_t GetLastChildCameraFromGroup(uint32_t group) override;
    bool GroupHasCameras(uint32_t group) override;
    std::wstring GetGroupName(uint32_t group) override;
    std::wstring GetGroupNameEx(uint32_t group) override;
    int GetGroupType(uint32_t group) override;

private:
    // The tree's group events share names with the kernel's own, so they are taken apart.
    class CTreeSink : public ServerMan::IGroupManageSink {
    public:
        explicit CTreeSink(CGroupKernelMan* kernel) : m_kernel(kernel) {}
        void OnGroupAppend(uint32_t key) override;
        void OnGroupPreRemove(uint32_t key) override;
        void OnGroupRemove(uint32_t key) override;
        void OnGroupRename(uint32_t key) override;
        void OnGroupMove(uint32_t key) override;
        // A type change raises no kernel event; GetGroupType asks the tree on each call.
        void OnGroupType(uint32_t) override {}

    private:
        // Asks the tree at the time of the event, so a key it no longer holds is dropped.
        bool Known(uint32_t key) const { return key != 0 && m_kernel->HasGroup(key); }
        CGroupKernelMan* m_kernel;
    };

    // Sink picks which observable base to notify and Method the call made on its sinks. The base
    // is named explicitly because the class has one per event.
    template <class Sink, auto Method>
    void Raise(uint32_t group) {
        zelk::IZelkObservable<Sink>::Notify(zelk::COperator<Sink, Method, uint32_t>(group));
    }
    bool HasCamerasBelow(uint32_t group, int depth);

    ICameraKernelMan* m_cameraKernel;
    ServerMan::IGroupManageEx* m_groupManage;
    CTreeSink m_treeSink{this};
    // Filled on demand by GetGroupNameEx; entries leave only through the tree's rename and remove
    // events.
    std::map<uint32_t, std::wstring> m_upperNames;
};
