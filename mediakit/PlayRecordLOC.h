/*
 * Holds one map entry per camera being recorded. Being in the map is what counts as recording; an
 * open file is a separate matter, shown by the entry's writer.
 */
#pragma once
// The local live recorder behind IPlayRecordLOC. Used from one thread; nothing is locked.
#include <map>
#include <memory>
#include <string>

#include "mediakit/IPlayRecordLOC.h"
#include "mediakit/PlayRecordLOCWriter.h"

class CPlayRecordLOC : public IPlayRecordLOC {
public:
    bool SetRecordPath(const wchar_t* folder) override;
    const wchar_t* GetRecordPath() override;
    void StopRecord(uint32_t cameraKey) override;
    void StopAllRecords() override;
    bool SetCameraName(uint32_t cameraKey, const wchar_t* name) override;
    bool StartRecord(uint32_t cameraKey, uint32_t mediaHandle, const wchar_t* name) override;
    bool IsRecording(uint32_t cameraKey) override;
    bool InputData(uint32_t cameraKey, const MediaFrame* frame) override;
    ~CPlayRecordLOC() override;

private:
    struct Camera {
        uint32_t mediaHandle = 0;
        std::wstring name;
        // Null between files: InputData creates it on demand, and CloseFile destroys it to finish
        // the file.
        std::unique_ptr<CPlayRecordLOCWriter> writer;
    };

    void CloseFile(Camera& camera);

    std::wstring m_folder;
    std::map<uint32_t, Camera> m_cameras;
};
