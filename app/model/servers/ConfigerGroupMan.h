#pragma once
// The local groups in the settings document's `localgroups` element: made by the settings store
// (through the factory the root installs), which calls Load once its document is parsed. Every
// change goes to the document at once and marks the store modified.
#include <cstdint>
#include <map>
#include <memory>

#include "app/config/ConfigerGroupMan.h"
#include "app/model/servers/IConfigerGroupMan.h"

class TiXmlElement;

class CConfigerGroupMan : public IConfigerGroupMan, public IConfigerGroupStore {
public:
    CConfigerGroupMan(CRegisterMan* owner, TiXmlNode* document);
    ~CConfigerGroupMan() override;
    CConfigerGroupMan(const CConfigerGroupMan&) = delete;
    CConfigerGroupMan& operator=(const CConfigerGroupMan&) = delete;

    // The store's factory.
    static IConfigerGroupStore* Create(CRegisterMan* owner, TiXmlNode* document);

    void Load() override;

    void OnConfigerGroupAppend(int group) override;
    void OnConfigerGroupRemove(int group) override;
    void OnConfigerGroupRename(int group) override;
    void OnConfigerGroupCameraReparent(int cameraId) override;

    int GetFirstGroupID() override;
    int GetNextGroupID(int group) override;
    int AppendGroup(const std::wstring& name) override;
    bool RemoveGroup(int group) override;
    bool RenameGroup(int group, const std::wstring& name) override;
    std::wstring GetGroupName(int group) override;
    int GetCameraGroup(int cameraId) override;
    int SetCameraGroup(int cameraId, int group) override;
    bool HasGroup(int group) override { return m_groups.count(static_cast<uint32_t>(group)) != 0; }
    bool HasCamera(int cameraId) override { return m_cameras.count(static_cast<uint32_t>(cameraId)) != 0; }

private:
    struct GroupInfo {
        std::wstring name;
        TiXmlElement* element = nullptr;
    };
    struct CameraInfo {
        uint32_t group = 0;
        TiXmlElement* element = nullptr;
    };
    void Modified();

    CRegisterMan* m_owner;
    TiXmlNode* m_document;
    std::unique_ptr<TiXmlElement> m_detached;  // held alone between construction and Load
    TiXmlElement* m_groupsElement = nullptr;
    std::map<uint32_t, GroupInfo> m_groups;
    std::map<uint32_t, CameraInfo> m_cameras;
};
