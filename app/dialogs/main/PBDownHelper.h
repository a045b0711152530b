#pragma once
// Keeps downloads running and ends them: every downloaded frame goes to the job list for progress
// and to the download recorder for the files; a finished stream, or a camera about to leave the
// server tree, ends its download through the stop road. Lives as long as the main window.
#include "app/config/RegisterMan.h"
#include "app/model/playback/IPBDownMediaKernelMan.h"
#include "app/model/playback/IRecordAVIErrorSink.h"
#include "app/model/servers/ICameraKernelMan.h"

class CPBDownHelper : public ISingletonBase,
                      public ICameraPreRemoveSink,
                      public IPBDownFinishSink,
                      public IPBDownMediaDataSink,
                      public IRecordAVIErrorSink,
                      public IRecordStorageErrorSink {
public:
    CPBDownHelper();
    CPBDownHelper(const CPBDownHelper&) = delete;
    CPBDownHelper& operator=(const CPBDownHelper&) = delete;
    void OnCameraPreRemove(uint32_t camera) override;
    virtual ~CPBDownHelper();
    void OnPBDownFinish(uint32_t camera) override;
    void OnPBDownMediaData(uint32_t camera, const MediaFrame* frame) override;
    // A download whose AVI cannot be written says so in its state.
    void OnRecordAVIError(uint32_t camera, int error) override;
    // ... and one whose storage-library recording stopped on a full disk.
    void OnRecordStorageError(uint32_t camera, int code, bool stopped) override;

private:
    ICameraKernelMan* m_cameras;
    IPBDownMediaKernelMan* m_media;
};
