/*
 * Lets a caller ask which formats a media handle can still take, start a camera with some of them,
 * feed it frames and stop it. Entry state lives in m_core alone, and the recording flag goes to
 * m_recordMan. Camera renames are passed on in every play mode.
 */
#pragma once
// Download recording: each download's frames written in the formats chosen for it, whatever the
// switches, rights and play mode.
#include "app/config/RegisterMan.h"
#include "app/model/playback/IRecordPBDownMan.h"
#include "app/model/playback/RecordFormatCore.h"

class CRecordMan;
class IServerKernelMan;

class CRecordPBDownMan : public IRecordPBDownMan, public ISingletonBase, public ICameraRenameSink {
public:
    CRecordPBDownMan(CRecordMan* recordMan, ICameraKernelMan* cameraKernelMan,
                     IServerKernelMan* serverKernelMan, RecordMan::IBinRecordManage* binRecordManage,
                     RecordMan::IAVIRecordManage* aviRecordManage);
    ~CRecordPBDownMan() override;

    uint32_t GetRecordFormats(uint32_t camera, uint32_t mediaHandle) override;
    void StartRecord(uint32_t camera, uint32_t mediaHandle, uint32_t formats) override;
    bool StopRecord(uint32_t camera) override;
    uint32_t GetRecordFlags(uint32_t camera) override;
    void WriteFrame(uint32_t camera, const MediaFrame* frame) override { m_core.Write(camera, frame); }
    bool HasFailed(uint32_t camera) override;

    void OnCameraRename(uint32_t camera) override { m_core.Rename(camera); }

private:
    CRecordMan* m_recordMan;
    // Borrowed, and used again in the destructor to unregister, so it must outlive this object.
    ICameraKernelMan* m_cameraKernelMan;
    CRecordFormatCore m_core;
};
