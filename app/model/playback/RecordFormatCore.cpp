/*
 * Keeps one record entry per camera and drives up to three record modules from its format mask.
 * Insert makes an entry without formats, Open sets the bit of each module that accepts the camera,
 * Write hands frames to the modules whose bits are set, and Close clears the bits again. Reports
 * of the storage library arrive by media handle in OnWriterError, which finds the entry holding
 * format 1 and ends its wait, makes it wait or closes the format. The record manager counts the
 * waits, so each one must be begun and ended once.
 */
#include "app/model/playback/RecordFormatCore.h"

#include <algorithm>

#include "app/core/DisplayNames.h"
#include "app/core/MediaConversions.h"
#include "app/model/playback/RecordMan.h"
#include "media/record/IAVIRecordManage.h"
#include "media/record/IBinRecordManage.h"
#include "mediakit/IPlayRecordLOC.h"
#include "platform/trace.h"
#include "serverman/camera/CameraItem.h"

namespace {
// A new AVI file every 120 minutes or 2000 MB.
constexpr int kAVISplitMinutes = 120;
constexpr int kAVISizeLimitMB = 2000;
}  // namespace

CRecordFormatCore::CRecordFormatCore(CRecordMan* recordMan, ICameraKernelMan* cameraKernelMan,
                                     RecordMan::IBinRecordManage* binRecordManage,
                                     RecordMan::IAVIRecordManage* aviRecordManage,
                                     IPlayRecordLOC* playRecordLOC, QualityGetter quality)
    : m_recordMan(recordMan),
      m_cameraKernelMan(cameraKernelMan),
      m_binRecordManage(binRecordManage),
      m_aviRecordManage(aviRecordManage),
      m_playRecordLOC(playRecordLOC),
      m_quality(quality) {
    // The destructor takes both registrations back, so both managers must outlive this object.
    m_binRecordManage->Register(this);
    m_cameraKernelMan->Register(static_cast<ICameraStateChangeSink*>(this));
}

CRecordFormatCore::~CRecordFormatCore() {
    m_binRecordManage->Unregister(this);
    m_cameraKernelMan->Unregister(static_cast<ICameraStateChangeSink*>(this));
}

// A std::map keeps its nodes in place, so the pointer stays good while other cameras come and go,
// until this camera is erased.
CRecordFormatCore::Entry* CRecordFormatCore::Find(uint32_t camera) {
    auto it = m_entries.find(camera);
    return it == m_entries.end() ? nullptr : &it->second;
}

bool CRecordFormatCore::Insert(uint32_t camera, uint32_t mediaHandle) {
    Entry entry;
    entry.camera = camera;
    entry.mediaHandle = mediaHandle;
    return m_entries.emplace(camera, entry).second;
}

// Drops the entry only. Close has to come first, or the modules keep the camera and a wait stays
// counted in the record manager.
void CRecordFormatCore::Erase(uint32_t camera) {
    m_entries.erase(camera);
}

bool CRecordFormatCore::IsWaiting(int why) const {
    return std::any_of(m_entries.begin(), m_entries.end(),
                       [why](const auto& item) { return item.second.waiting == why; });
}

bool CRecordFormatCore::IsBinHeld(uint32_t mediaHandle) const {
    for (const auto& [camera, entry] : m_entries) {
        if (entry.mediaHandle == mediaHandle && (entry.formats & kBin) != 0)
            return true;
    }
    return false;
}

void CRecordFormatCore::Open(Entry& entry, uint32_t formats) {
    // The entry does not hold format 1 here, so a holder that IsBinHeld finds must be another
    // entry. With entries 1 and 2 on one media handle and format 1 held by entry 1, a mask of 7
    // for entry 2 shrinks to 6.
    if ((entry.formats & kBin) == 0 && IsBinHeld(entry.mediaHandle))
        formats &= ~kBin;
    if ((formats & (kBin | kAVI | kLOC)) == 0)
        return;
    const std::wstring name = GetCameraShowName(*m_cameraKernelMan, entry.camera);
    for (uint32_t format : {kBin, kAVI, kLOC}) {
        if ((formats & format) == 0)
            continue;
        if (OpenOne(entry, format, name)) {
            entry.formats |= format;
        } else {
            entry.formats &= ~format;
            OutputDebugStringW((L"Optivra: the record module of format " + std::to_wstring(format) +
                                L" refused camera " + std::to_wstring(entry.camera) + L"\n")
                                   .c_str());
        }
    }
}

bool CRecordFormatCore::OpenOne(Entry& entry, uint32_t format, const std::wstring& name) {
    switch (format) {
        case kBin:
            return m_binRecordManage->AddCamera(entry.mediaHandle, name.c_str());
        case kAVI:
            return m_aviRecordManage->StartRecordEx(entry.camera, entry.mediaHandle, name.c_str(), 0,
                                                    kAVISplitMinutes, kAVISizeLimitMB);
        // Open passes one bit at a time out of three, so this case is kLOC.
        default:
            return m_playRecordLOC->StartRecord(entry.camera, entry.mediaHandle, name.c_str());
    }
}

void CRecordFormatCore::Close(Entry& entry, uint32_t formats) {
    formats &= entry.formats;
    // The bits go before the modules are called: a writer report raised from within RemoveCamera
    // would find no holder and change nothing.
    entry.formats &= ~formats;
    if ((formats & kBin) != 0) {
        m_binRecordManage->RemoveCamera(entry.mediaHandle);
        // Without format 1 nothing is left to wait for; the record manager's count drops without a
        // claim that recording went on.
        EndWait(entry, false);
    }
    if ((formats & kAVI) != 0)
        m_aviRecordManage->StopRecord(entry.camera);
    if ((formats & kLOC) != 0)
        m_playRecordLOC->StopRecord(entry.camera);
}

void CRecordFormatCore::Rename(uint32_t camera) {
    const Entry* entry = Find(camera);
    if (entry == nullptr || entry->formats == 0)
        return;
    const std::wstring name = GetCameraShowName(*m_cameraKernelMan, camera);
    if ((entry->formats & kBin) != 0)
        m_binRecordManage->SetCameraName(m_cameraKernelMan->GetCameraID(camera), name.c_str());
    if ((entry->formats & kAVI) != 0)
        m_aviRecordManage->SetCameraName(camera, name.c_str());
    if ((entry->formats & kLOC) != 0)
        m_playRecordLOC->SetCameraName(camera, name.c_str());
}

CRecordFormatCore::Entry* CRecordFormatCore::Write(uint32_t camera, const MediaFrame* frame) {
    Entry* entry = Find(camera);
    // A frame of another media handle, such as one still arriving from a medium opened earlier,
    // must not get into this recording.
    if (entry == nullptr || frame == nullptr || frame->mediaHandle != entry->mediaHandle)
        return nullptr;
    CameraQualityInfo quality;
    // Asked for only when format 1 or 2 will use it: the storage library takes the bitrate, the
    // AVI module the frame rate.
    if ((entry->formats & (kBin | kAVI)) != 0)
        quality = (m_cameraKernelMan->*m_quality)(camera);
    if ((entry->formats & kBin) != 0) {
        const RecordMan::BinFrame record = ToRecordMediaFrame(*frame);
        m_binRecordManage->InputData(&record, quality.bitrate);
    }
    if ((entry->formats & kAVI) != 0) {
        const RecordMan::BinFrame record = ToRecordMediaFrame(*frame);
        m_aviRecordManage->InputData(camera, &record, quality.frameRate);
        NoteAVIError(*entry);
    }
    if ((entry->formats & kLOC) != 0)
        m_playRecordLOC->InputData(camera, frame);
    return entry;
}

// Called after each AVI frame and compares with the error seen last. The same error on three
// frames in a row is told once; a 0 in between makes it news again.
void CRecordFormatCore::NoteAVIError(Entry& entry) {
    const int error = m_aviRecordManage->GetRecordError(entry.camera);
    if (error == entry.aviError)
        return;
    entry.aviError = error;
    if (error == 0)
        return;
    entry.failed = true;
    if (m_recordMan != nullptr)
        m_recordMan->OnRecordAVIError(entry.camera, error);
}

void CRecordFormatCore::OnWriterError(uint32_t mediaHandle, int code) {
    // Entries may share a media handle, but only the one holding format 1 is concerned by the
    // storage library's report.
    auto holder = std::find_if(m_entries.begin(), m_entries.end(), [mediaHandle](const auto& item) {
        return item.second.mediaHandle == mediaHandle && (item.second.formats & kBin) != 0;
    });
    if (holder == m_entries.end())
        return;
    Entry& entry = holder->second;
    // Handled ahead of the failure path, so that a resumption does not mark the entry as failed.
    if (code == RecordMan::kWriterResumed) {
        EndWait(entry, true);
        return;
    }
    if (code == RecordMan::kWriterMinuteLeft) {
        // The store's, whichever camera's check met it: no failure of this recording.
        if (m_recordMan != nullptr)
            m_recordMan->OnRecordNotice(kRecordMinuteLeft);
        return;
    }
    entry.failed = true;
    const bool noRoom = code == RecordMan::kWriterStorageFull || code == RecordMan::kWriterDiskTooSmall;
    // Only want of room can end the recording, and only under a policy other than cycling; a
    // missing root or a read-only disk leads to a wait under either policy.
    const bool stops =
        noRoom && m_binRecordManage->GetCameraRecordPolicy(mediaHandle) != RecordMan::kRecordPolicyCycle;
    // The insert succeeds once per code, so a second report of a full store is not told again
    // until a wait that went on has cleared the set.
    if (entry.storageErrors.insert(code).second && m_recordMan != nullptr)
        m_recordMan->OnRecordStorageError(entry.camera, code, stops);
    if (stops) {
        // Close ends a wait that may still be counted before the stop is told. The hook runs last,
        // and the entry is not touched after it.
        Close(entry, kBin);
        if (m_recordMan != nullptr)
            m_recordMan->OnRecordStopped(code);
        if (m_storageFullHook)
            m_storageFullHook();
        return;
    }
    // Without a root, room or a writable disk, or with the record folder's disk not there, the camera
    // waits for the store, and for the next minute when the store holds every recording of this one
    // it can name; a failed write is the camera's own, and its next minute is tried afresh.
    if (noRoom || code == RecordMan::kWriterNoRoot || code == RecordMan::kWriterDiskAbsent ||
        code == RecordMan::kWriterReadOnly || code == RecordMan::kWriterMinuteKept)
        Wait(entry, code);
}

void CRecordFormatCore::OnCameraStateChange(uint32_t camera) {
    Entry* entry = Find(camera);
    if (entry != nullptr && m_cameraKernelMan->GetCameraState(camera) != ServerMan::kCameraOnline)
        EndWait(*entry, false);
}

// An entry already waiting may change its reason, say from a full store to a read-only disk: it is
// passed on with first false, so the record manager does not count the entry twice.
void CRecordFormatCore::Wait(Entry& entry, int why) {
    const bool first = entry.waiting == 0;
    entry.waiting = why;
    if (m_recordMan != nullptr)
        m_recordMan->OnRecordPaused(why, first);
}

void CRecordFormatCore::EndWait(Entry& entry, bool goesOn) {
    if (entry.waiting == 0) {
        // Its wait may have ended as its camera went offline: the log may still say it waits.
        if (goesOn && m_recordMan != nullptr)
            m_recordMan->OnRecordGoesOn();
        return;
    }
    // Cleared before the record manager is told, so one wait is ended once. The failures told are
    // forgotten only when recording goes on; after going offline they stay told.
    entry.waiting = 0;
    if (goesOn)
        entry.storageErrors.clear();
    if (m_recordMan != nullptr)
        m_recordMan->OnRecordPauseEnded(goesOn);
}
