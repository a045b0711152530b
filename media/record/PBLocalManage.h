/*
 * Holds the root of local playback, which registers itself as a sink with both record managers and
 * turns their callbacks into changes of the camera list or events of the media manager. Callers
 * get the list and the media manager from it, and those pointers are valid only as long as the
 * root.
 */
#pragma once
#include <memory>

#include "media/record/IPBLocalManage.h"
#include "media/record/PBLocalCameraManage.h"
#include "media/record/PBLocalMediaManage.h"

namespace PBLocalMan {

class CPBLocalManage : public IPBLocalManage,
                       public RecordMan::IBinSearchManageSink,
                       public RecordMan::IBinPlaybackManageSink {
public:
    CPBLocalManage();
    ~CPBLocalManage() override;
    // A copy would release the same two managers a second time.
    CPBLocalManage(const CPBLocalManage&) = delete;
    CPBLocalManage& operator=(const CPBLocalManage&) = delete;

    bool SetLocalPath(const wchar_t* const* folders, int count) override;
    bool SearchCamera() override;
    IPBLocalCameraManage* GetCameraManage() override;
    IPBLocalMediaManage* GetMediaManage() override;

    void OnSearchCamera(const uint32_t* cameras, int count) override;
    void OnSearchTime(uint32_t camera, const TimeValue* start, const TimeValue* end) override;
    void OnSearchDay(uint32_t camera, const uint32_t* days, int count) override;
    void OnSearchHour(uint32_t camera, uint32_t day, const uint8_t* hours) override;
    void OnSearchMinu(uint32_t camera, uint32_t day, int hour, const uint8_t* minutes) override;
    void OnSearchSize(uint32_t camera, uint32_t day, uint32_t size) override;
    void OnSearchError(int code) override;
    void OnDeleterError(uint32_t camera, int code) override;

    void OnPlaybackMediaData(RecordMan::IBinPlaybackInst* instance, const BinFrame* frame) override;
    void OnPlaybackFinish(RecordMan::IBinPlaybackInst* instance) override;
    void OnPlaybackError(RecordMan::IBinPlaybackInst* instance, int code) override;

private:
    void CloseAndRemove(uint32_t camera);
    void CloseEverything();

    // Members are initialised in this order, which the constructor needs: the list takes both
    // managers and the media manager takes the list.
    RecordMan::IBinSearchManage* m_search;
    RecordMan::IBinPlaybackManage* m_playback;
    std::unique_ptr<CPBLocalCameraManage> m_cameras;
    std::unique_ptr<CPBLocalMediaManage> m_media;
    // True only when both managers took the folders of the last SetLocalPath; until then
    // SearchCamera fails.
    bool m_valid = false;
};

}  // namespace PBLocalMan
