/*
 * Links the download media source and the record manager to the download job list. One object
 * registers for five kinds of event, and each handler first checks that the camera has a running
 * download, so events for other cameras are ignored. Frames are counted and then written, errors
 * become the job's fail text, and both ways of ending go through StopCameraDownload, where the
 * flag tells a finished stream from a broken-off one.
 */
#include "app/dialogs/main/PBDownHelper.h"

#include "app/core/InitializeMan.h"
#include "app/core/VideoRoads.h"
#include "app/model/playback/IPBDownMan.h"
#include "app/model/playback/IRecordPBDownMan.h"
#include "app/model/playback/RecordMan.h"
#include "app/text/LangText.h"
#include "app/text/StateText.h"

CPBDownHelper::CPBDownHelper() : m_cameras(GetCameraKernelMan()), m_media(GetPBDownMediaKernelMan()) {
    zelk::RegisterSink<ICameraPreRemoveSink>(m_cameras, this);
    zelk::RegisterSink<IPBDownFinishSink>(m_media, this);
    zelk::RegisterSink<IPBDownMediaDataSink>(m_media, this);
    zelk::RegisterSink<IRecordAVIErrorSink>(GetRecordMan(), this);
    zelk::RegisterSink<IRecordStorageErrorSink>(GetRecordMan(), this);
}

// Mirrors the constructor. Each registration must be undone here, because the managers would
// otherwise keep calling a destroyed object.
CPBDownHelper::~CPBDownHelper() {
    zelk::UnregisterSink<ICameraPreRemoveSink>(m_cameras, this);
    zelk::UnregisterSink<IPBDownFinishSink>(m_media, this);
    zelk::UnregisterSink<IPBDownMediaDataSink>(m_media, this);
    zelk::UnregisterSink<IRecordAVIErrorSink>(GetRecordMan(), this);
    zelk::UnregisterSink<IRecordStorageErrorSink>(GetRecordMan(), this);
}

void CPBDownHelper::OnCameraPreRemove(uint32_t camera) {
    // A camera leaving the tree did not finish: its job goes as stopped.
    if (IsCameraDownloading(camera))
        StopCameraDownload(camera, false);
}

void CPBDownHelper::OnPBDownFinish(uint32_t camera) {
    if (IsCameraDownloading(camera))
        StopCameraDownload(camera, true);
}

void CPBDownHelper::OnPBDownMediaData(uint32_t camera, const MediaFrame* frame) {
    // Frames without a media handle are dropped, since the stream comparison below would have
    // nothing to match.
    if (frame == nullptr || frame->mediaHandle == 0 || !IsCameraDownloading(camera))
        return;
    // Both compare the frame's stream with their own; counting does not decide the write.
    GetPBDownMan()->CountData(camera, frame);
    if (IRecordPBDownMan* recorder = GetRecordPBDownMan())
        recorder->WriteFrame(camera, frame);
}

void CPBDownHelper::OnRecordAVIError(uint32_t camera, int error) {
    // An error only sets the text; the job is not stopped here.
    if (IsCameraDownloading(camera))
        GetPBDownMan()->SetFailText(camera, GetAVIRecordErrorText(error));
}

void CPBDownHelper::OnRecordStorageError(uint32_t camera, int code, bool stopped) {
    if (IsCameraDownloading(camera))
        GetPBDownMan()->SetFailText(camera, GetStorageRecordErrorText(code, stopped));
}
