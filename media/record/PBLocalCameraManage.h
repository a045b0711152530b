/*
 * Holds the camera list of local playback and the items it owns. The root changes the list as
 * searches report cameras, and the media manager fetches items through FindItem to open, search
 * and play them. The search and playback managers are borrowed by the list and by each item, so
 * they must outlive both.
 */
#pragma once
#include <map>
#include <memory>
#include <string>

#include "media/record/IBinPlaybackManage.h"
#include "media/record/IBinSearchManage.h"
#include "media/record/IPBLocalCameraManage.h"
#include "media/record/IPBLocalMediaManage.h"

namespace PBLocalMan {

// One camera of the list: its key and name, and its playback instance while it is open.
class CPBLocalCameraItem {
public:
    // A new item is closed: it makes no playback instance until Open.
    CPBLocalCameraItem(uint32_t camera, const std::wstring& name, RecordMan::IBinSearchManage* search,
                       RecordMan::IBinPlaybackManage* playback);
    // A copy would hold the same instance, and both items would release it.
    CPBLocalCameraItem(const CPBLocalCameraItem&) = delete;
    CPBLocalCameraItem& operator=(const CPBLocalCameraItem&) = delete;

    uint32_t Camera() const { return m_camera; }
    const std::wstring& Name() const { return m_name; }
    void SetName(const std::wstring& name) { m_name = name; }
    RecordMan::IBinPlaybackInst* Instance() const { return m_instance; }

    RecordMan::IBinPlaybackInst* Open();
    void Close();
    bool SearchTime();
    bool SearchDay();
    bool SearchHour(uint32_t day);
    bool SearchMinu(uint32_t day, int hour);
    bool Play(const PlayRequest* request);

private:
    uint32_t m_camera;
    std::wstring m_name;
    // Null while the camera is closed. The item has no destructor that releases it, so Close must
    // run before the item is destroyed.
    RecordMan::IBinPlaybackInst* m_instance = nullptr;
    RecordMan::IBinSearchManage* m_search;
    RecordMan::IBinPlaybackManage* m_playback;
};

class CPBLocalCameraManage : public IPBLocalCameraManage,
                             public zelk::IZelkObservable<IPBLocalCameraManageSink> {
public:
    CPBLocalCameraManage(RecordMan::IBinSearchManage* search, RecordMan::IBinPlaybackManage* playback);

    bool Register(IPBLocalCameraManageSink* sink) override;
    bool Unregister(IPBLocalCameraManageSink* sink) override;
    int GetCameraCount() override;
    bool HasCamera(uint32_t camera) override;
    uint32_t GetFirstCamera() override;
    uint32_t GetNextCamera(uint32_t camera) override;
    uint32_t GetPrevCamera(uint32_t camera) override;
    const wchar_t* GetCameraName(uint32_t camera) override;

    // For the root.
    CPBLocalCameraItem* FindItem(uint32_t camera) const;
    void AddCamera(uint32_t camera, const std::wstring& name);
    void RemoveCamera(uint32_t camera);
    void RenameCamera(uint32_t camera, const std::wstring& name);

    // Raising the events to the registered sinks.
    void OnLocalCameraAppend(uint32_t camera) override;
    void OnLocalCameraPreRemove(uint32_t camera) override;
    void OnLocalCameraRemove(uint32_t camera) override;
    void OnLocalCameraRename(uint32_t camera) override;

private:
    // The key order is what the first, next and previous lookups walk by. A key of 0 must stay
    // out, since those lookups answer 0 for no camera.
    std::map<uint32_t, std::unique_ptr<CPBLocalCameraItem>> m_items;
    RecordMan::IBinSearchManage* m_search;
    RecordMan::IBinPlaybackManage* m_playback;
};

}  // namespace PBLocalMan
