#pragma once
// What the live, playback and download recorders share: one record entry per camera and the three
// record modules opened, closed, renamed and written by format mask (1 storage library, 2 AVI,
// 4 local files). The storage library keys its writers by media handle, so format 1 is held by
// one entry per media handle.
#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <string>

#include "app/model/servers/ICameraKernelMan.h"
#include "base/MediaFrame.h"
#include "media/record/IBinRecordManage.h"

class CRecordMan;
class IPlayRecordLOC;
namespace RecordMan {
class IAVIRecordManage;
}  // namespace RecordMan

class CRecordFormatCore : public RecordMan::IBinRecordManageSink, public ICameraStateChangeSink {
public:
    static constexpr uint32_t kBin = 1;
    static constexpr uint32_t kAVI = 2;
    static constexpr uint32_t kLOC = 4;

    struct Entry {
        uint32_t camera = 0;
        uint32_t mediaHandle = 0;
        uint32_t formats = 0;  // the formats whose modules took the camera
        TimeValue lastVideoTime;
        uint32_t lastVideoTick = 0;   // 0: no video frame recorded yet
        int aviError = 0;             // the AVI failure last told, 0 once a frame was written again
        std::set<int> storageErrors;  // the kinds of the storage library's failures told since the
                                      // entry began or last went on after a wait
        bool failed = false;          // a failure of its files was told since the entry began
        int waiting = 0;              // why its format 1 waits (a RecordMan::WriterErrorCode); 0: it records
    };
    // The camera quality whose fields go with written frames: the stream's or the recorded one.
    using QualityGetter = CameraQualityInfo (ICameraKernelMan::*)(uint32_t camera);

    // recordMan hears of AVI failures; may be null.
    CRecordFormatCore(CRecordMan* recordMan, ICameraKernelMan* cameraKernelMan,
                      RecordMan::IBinRecordManage* binRecordManage,
                      RecordMan::IAVIRecordManage* aviRecordManage, IPlayRecordLOC* playRecordLOC,
                      QualityGetter quality);
    virtual ~CRecordFormatCore();
    CRecordFormatCore(const CRecordFormatCore&) = delete;
    CRecordFormatCore& operator=(const CRecordFormatCore&) = delete;

    // Runs after a store that does not cycle took no more of a camera's minutes for want of room.
    void SetStorageFullHook(std::function<void()> hook) { m_storageFullHook = std::move(hook); }

    // Null for a camera without an entry.
    Entry* Find(uint32_t camera);
    // A new entry without formats; false (nothing changed) when the camera has one.
    bool Insert(uint32_t camera, uint32_t mediaHandle);
    void Erase(uint32_t camera);
    std::map<uint32_t, Entry>& Entries() { return m_entries; }
    bool Empty() const { return m_entries.empty(); }
    // Whether an entry of the media handle holds format 1.
    bool IsBinHeld(uint32_t mediaHandle) const;
    // Whether an entry's format 1 waits for that reason (a RecordMan::WriterErrorCode).
    bool IsWaiting(int why) const;

    // Opens the formats of the mask in the order 1, 2, 4 under the camera's name. Format 1 is left
    // out while another entry of the media handle holds it; a format whose module refuses the
    // camera is not held, so nothing claims to record it.
    void Open(Entry& entry, uint32_t formats);
    // Closes the held formats of the mask, in the order 1, 2, 4.
    void Close(Entry& entry, uint32_t formats);
    // The camera's held formats follow its new name.
    void Rename(uint32_t camera);
    // A frame of the entry's media handle goes to every held format; others are not written. A new
    // AVI failure is told to the record manager once. Returns the entry written to, null when none.
    Entry* Write(uint32_t camera, const MediaFrame* frame);

    // The storage library failed a media handle's recording: the entry holding its format 1 has
    // failed, and the record manager tells the operator of each new kind of failure. No answer of
    // the store ends the recording: without a root, without room on a cycling store, or for a minute
    // the store holds in full, the entry keeps the format and waits, and the record manager hears
    // when it waits and when it goes on;
    // the library records the next minute that has a root and room by itself. Only a store that does
    // not cycle ends it for want of room, as it was set to: the entry lets the format go, so nothing
    // claims to record it, and later reports find no holder and say nothing more.
    void OnWriterError(uint32_t mediaHandle, int code) override;
    void OnDeleterError(uint32_t, int) override {}
    void OnStatError(uint32_t, int) override {}
    void OnStatTime(uint32_t, int) override {}
    void OnStatSize(uint32_t, int) override {}
    void OnStatNewestTime(uint32_t, const TimeValue*) override {}
    // A camera that went offline while it waited sends nothing the store could take: it no longer
    // counts as waiting.
    void OnCameraStateChange(uint32_t camera) override;

private:
    bool OpenOne(Entry& entry, uint32_t format, const std::wstring& name);
    void Wait(Entry& entry, int why);
    void EndWait(Entry& entry, bool goesOn);
    void NoteAVIError(Entry& entry);

    CRecordMan* m_recordMan;
    ICameraKernelMan* m_cameraKernelMan;
    RecordMan::IBinRecordManage* m_binRecordManage;
    RecordMan::IAVIRecordManage* m_aviRecordManage;
    IPlayRecordLOC* m_playRecordLOC;
    QualityGetter m_quality;
    std::map<uint32_t, Entry> m_entries;
    std::function<void()> m_storageFullHook;
};
