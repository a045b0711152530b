/*
 * Routes each camera's frames to its own file writer. StartRecord only registers the camera; the
 * first matching frame creates the writer, and with it the file. Whatever ends a file, such as a
 * new folder, a new name or the writer's own verdict, just destroys the writer, so the next frame
 * starts another file while the camera stays registered.
 */
#include "mediakit/PlayRecordLOC.h"

#include <stdexcept>

#include "base/PathUtil.h"

IPlayRecordLOC* CreatePlayRecordLOC() {
    return new CPlayRecordLOC();
}

bool ReleasePlayRecordLOC(IPlayRecordLOC* recorder) {
    // The cast gives null for a null pointer or another implementation, which is then left alone.
    auto* own = dynamic_cast<CPlayRecordLOC*>(recorder);
    delete own;
    return own != nullptr;
}

CPlayRecordLOC::~CPlayRecordLOC() {
    StopAllRecords();
}

void CPlayRecordLOC::CloseFile(Camera& camera) {
    // The writer's destructor completes the file on disk.
    camera.writer.reset();
}

bool CPlayRecordLOC::SetRecordPath(const wchar_t* folder) {
    const std::wstring path = RemoveTrailingBackslashW(folder != nullptr ? folder : L"");
    if (path.empty() || !CreateDirTreeW(path)) {
        return false;
    }
    // Naming the current folder again leaves the open files running.
    if (path != m_folder) {
        m_folder = path;
        for (auto& entry : m_cameras) {
            CloseFile(entry.second);
        }
    }
    return true;
}

const wchar_t* CPlayRecordLOC::GetRecordPath() {
    return m_folder.c_str();
}

void CPlayRecordLOC::StopRecord(uint32_t cameraKey) {
    auto found = m_cameras.find(cameraKey);
    if (found != m_cameras.end()) {
        CloseFile(found->second);
        m_cameras.erase(found);
    }
}

void CPlayRecordLOC::StopAllRecords() {
    for (auto& entry : m_cameras) {
        CloseFile(entry.second);
    }
    m_cameras.clear();
}

bool CPlayRecordLOC::SetCameraName(uint32_t cameraKey, const wchar_t* name) {
    auto found = m_cameras.find(cameraKey);
    if (found == m_cameras.end()) {
        return false;
    }
    const std::wstring newName = name != nullptr ? name : L"";
    if (newName != found->second.name) {
        found->second.name = newName;
        CloseFile(found->second);
    }
    return true;
}

bool CPlayRecordLOC::StartRecord(uint32_t cameraKey, uint32_t mediaHandle, const wchar_t* name) {
    auto found = m_cameras.find(cameraKey);
    if (found == m_cameras.end()) {
        Camera& camera = m_cameras[cameraKey];
        camera.mediaHandle = mediaHandle;
        camera.name = name != nullptr ? name : L"";
        return true;
    }
    // A camera is bound to one media handle; changing it takes StopRecord first.
    if (found->second.mediaHandle != mediaHandle) {
        return false;
    }
    SetCameraName(cameraKey, name);
    // SetCameraName closes the file only when the name differs, while a repeated start begins a
    // new file in either case.
    CloseFile(found->second);
    return true;
}

bool CPlayRecordLOC::IsRecording(uint32_t cameraKey) {
    return m_cameras.count(cameraKey) != 0;
}

bool CPlayRecordLOC::InputData(uint32_t cameraKey, const MediaFrame* frame) {
    auto found = m_cameras.find(cameraKey);
    if (frame == nullptr || found == m_cameras.end() || frame->mediaHandle != found->second.mediaHandle) {
        return false;
    }
    Camera& camera = found->second;
    if (!camera.writer) {
        try {
            camera.writer = std::make_unique<CPlayRecordLOCWriter>(m_folder, camera.name);
        } catch (const std::runtime_error&) {
            // The camera stays registered, so its next frame tries to create the file again.
            return false;
        }
    }
    switch (camera.writer->InputData(*frame)) {
        case 0:
            return false;
        // The file must end, whether it is full, failed or was given an earlier time than before.
        case -1:
            CloseFile(camera);
            return true;
        default:
            return true;
    }
}
