/*
 * Runs a download's recording from start to stop over entries kept in m_core, one per camera.
 * StartRecord adds the entry and opens its files, frames then reach m_core directly, and
 * StopRecord closes the files and drops the entry. Both keep CRecordMan's download flag in step
 * with whether entries remain.
 */
#include "app/model/playback/RecordPBDownMan.h"

#include "app/model/playback/RecordMan.h"

// Downloads never open local files, so none is given to the core.
CRecordPBDownMan::CRecordPBDownMan(CRecordMan* recordMan, ICameraKernelMan* cameraKernelMan,
                                   IServerKernelMan* /*serverKernelMan*/,
                                   RecordMan::IBinRecordManage* binRecordManage,
                                   RecordMan::IAVIRecordManage* aviRecordManage)
    : m_recordMan(recordMan),
      m_cameraKernelMan(cameraKernelMan),
      m_core(recordMan, cameraKernelMan, binRecordManage, aviRecordManage, nullptr,
             &ICameraKernelMan::GetRecordQuality) {
    m_cameraKernelMan->Register(static_cast<ICameraRenameSink*>(this));
}

CRecordPBDownMan::~CRecordPBDownMan() {
    m_cameraKernelMan->Unregister(static_cast<ICameraRenameSink*>(this));
}

// Downloads write formats 1 and 2 only: offering local files would lose them silently.
uint32_t CRecordPBDownMan::GetRecordFormats(uint32_t /*camera*/, uint32_t mediaHandle) {
    return m_core.IsBinHeld(mediaHandle) ? CRecordFormatCore::kAVI
                                         : CRecordFormatCore::kBin | CRecordFormatCore::kAVI;
}

void CRecordPBDownMan::StartRecord(uint32_t camera, uint32_t mediaHandle, uint32_t formats) {
    const bool inserted = m_core.Insert(camera, mediaHandle);
    // Raised before Open, because CRecordMan applies the record folder only while something
    // records. A second start for a camera opens nothing, whatever formats it brings.
    m_recordMan->SetPBDownRecording(true);
    if (inserted)
        m_core.Open(*m_core.Find(camera), formats & (CRecordFormatCore::kBin | CRecordFormatCore::kAVI));
}

bool CRecordPBDownMan::StopRecord(uint32_t camera) {
    if (CRecordFormatCore::Entry* entry = m_core.Find(camera)) {
        m_core.Close(*entry, entry->formats);
        m_core.Erase(camera);
    }
    // With two downloads, stopping one leaves the flag set; stopping an unknown camera merely
    // tells the current state again.
    return m_recordMan->SetPBDownRecording(!m_core.Empty());
}

uint32_t CRecordPBDownMan::GetRecordFlags(uint32_t camera) {
    const CRecordFormatCore::Entry* entry = m_core.Find(camera);
    return entry == nullptr ? 0 : entry->formats;
}

bool CRecordPBDownMan::HasFailed(uint32_t camera) {
    const CRecordFormatCore::Entry* entry = m_core.Find(camera);
    // False too once StopRecord has erased the entry, so ask before stopping.
    return entry != nullptr && entry->failed;
}
