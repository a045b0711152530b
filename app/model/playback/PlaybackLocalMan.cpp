/*
 * Keeps the record folders and hands them to the record library as pointers into that kept copy.
 */
#include "app/model/playback/PlaybackLocalMan.h"

void CPlaybackLocalMan::SetRecordPaths(const std::vector<std::wstring>& paths) {
    m_paths = paths;
    std::vector<const wchar_t*> folders;
    folders.reserve(m_paths.size());
    for (const std::wstring& path : m_paths)
        folders.push_back(path.c_str());
    m_localManage->SetLocalPath(folders.data(), static_cast<int>(folders.size()));
}
