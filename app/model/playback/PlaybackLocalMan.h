/*
 * Holds the list of local record folders, answers it from its own copy, and passes folder changes
 * and search requests on to the record library.
 */
#pragma once
#include "app/config/RegisterMan.h"
#include "app/model/playback/IPlaybackLocalMan.h"
#include "media/record/IPBLocalManage.h"

class CPlaybackLocalMan : public IPlaybackLocalMan, public ISingletonBase {
public:
    explicit CPlaybackLocalMan(PBLocalMan::IPBLocalManage* localManage) : m_localManage(localManage) {}

    void SetRecordPaths(const std::vector<std::wstring>& paths) override;
    std::vector<std::wstring> GetRecordPaths() override { return m_paths; }
    bool RefreshRecords() override { return m_localManage->SearchCamera(); }

private:
    PBLocalMan::IPBLocalManage* m_localManage;
    /* The pointers given to the library point into these strings; the next SetRecordPaths replaces
       them. */
    std::vector<std::wstring> m_paths;
};
