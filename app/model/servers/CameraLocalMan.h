/*
 * Receives the library's reports through the OnLocalCamera... methods and passes them on through
 * the OnCameraLocal... ones. Camera ids go through unchanged, and 0 stands for no camera. A walk
 * starts at the first or last camera and follows the neighbours until it gets 0.
 */
#pragma once
// The local-playback library's cameras re-raised to the application and kept in name order.
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <utility>

#include "app/config/RegisterMan.h"
#include "app/model/servers/ICameraLocalMan.h"
#include "media/record/IPBLocalCameraManage.h"

class CCameraLocalMan : public ICameraLocalMan,
                        public ISingletonBase,
                        public PBLocalMan::IPBLocalCameraManageSink {
public:
    explicit CCameraLocalMan(PBLocalMan::IPBLocalCameraManage* cameras);
    ~CCameraLocalMan() override;
    // A copy would unregister itself on destruction without ever having been registered.
    CCameraLocalMan(const CCameraLocalMan&) = delete;
    CCameraLocalMan& operator=(const CCameraLocalMan&) = delete;

    void OnCameraLocalAppendEx(uint32_t camera) override;
    void OnCameraLocalAppend(uint32_t camera) override;
    void OnCameraLocalPreRemove(uint32_t camera) override;
    void OnCameraLocalRemove(uint32_t camera) override;
    void OnCameraLocalRename(uint32_t camera) override;

    uint32_t GetLocalCameraCount() override;
    bool IsLocalCameraValid(uint32_t camera) override;
    uint32_t GetLocalCameraID(uint32_t camera) override { return camera; }
    uint32_t CheckLocalCamera(uint32_t camera) override { return IsLocalCameraValid(camera) ? camera : 0; }
    uint32_t GetFirstLocalCamera() override;
    uint32_t GetLastLocalCamera() override;
    uint32_t GetNextLocalCamera(uint32_t camera) override;
    uint32_t GetPreviousLocalCamera(uint32_t camera) override;
    std::wstring GetLocalCameraName(uint32_t camera) override;

    void OnLocalCameraAppend(uint32_t camera) override;
    void OnLocalCameraPreRemove(uint32_t camera) override;
    void OnLocalCameraRemove(uint32_t camera) override;
    void OnLocalCameraRename(uint32_t camera) override;

private:
    using Entry = std::pair<std::wstring, uint32_t>;
    void Add(uint32_t camera);
    void Remove(uint32_t camera);
    uint32_t Neighbour(uint32_t camera, bool forward);

    // Not owned: it is registered with and unregistered from, but not deleted.
    PBLocalMan::IPBLocalCameraManage* m_cameras;
    // Ordered by name, then by id, so cameras of the same name can stand side by side. The
    // comparison goes by character code: "Zoo" comes before "apple".
    std::set<Entry> m_names;
    // The exact pair held in m_names, needed to find it after the library's name has changed.
    std::map<uint32_t, Entry> m_keys;
};
