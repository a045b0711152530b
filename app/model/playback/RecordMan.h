#pragma once
// Applies the user's local recording settings to the three record modules: the record folder (only
// while something records), and the keep days, strategy and audio switch of the storage library.
#include <set>

#include "app/config/RegisterMan.h"
#include "base/ZelkObservable.h"
#include "app/model/playback/IRecordAVIErrorSink.h"
#include "app/model/settings/IConfigSettingMan.h"

class IPlayRecordLOC;
namespace RecordMan {
class IBinRecordManage;
class IAVIRecordManage;
}  // namespace RecordMan

class CRecordMan
    : public ISingletonBase,
      public IRecordPathSink,
      public IRecordReserveDaySink,
      public IRecordPolicySink,
      public IRecordAudioSink,
      public zelk::IZelkObservables<IRecordAVIErrorSink, IRecordStorageErrorSink, IRecordNoticeSink> {
public:
    CRecordMan(IConfigSettingMan* configSettingMan, RecordMan::IBinRecordManage* binRecordManage,
               RecordMan::IAVIRecordManage* aviRecordManage, IPlayRecordLOC* playRecordLOC);
    virtual ~CRecordMan();

    // The live, playback and download recorders tell whether they record; each answers whether
    // any of the three records afterwards.
    bool SetRTRecording(bool recording);
    bool SetPBRecording(bool recording);
    bool SetPBDownRecording(bool recording);

    void OnRecordPath() override;
    void OnRecordReserveDay() override;
    void OnRecordPolicy() override;
    void OnRecordAudio() override;
    // The live, playback and download recorders tell of their cameras' AVI failures here.
    void OnRecordAVIError(uint32_t camera, int error) override;
    // ... and of the storage library failing a camera's recording.
    void OnRecordStorageError(uint32_t camera, int code, bool stopped) override;
    // The storage library holds a recording back until there is a root, room or a writable disk, or
    // the next minute (why: a RecordMan::WriterErrorCode); `first` when it did not wait before. The
    // log hears each reason once while any recording waits.
    void OnRecordPaused(int why, bool first);
    // One that waited no longer does: it records again (goesOn), or it was closed or went offline.
    // As the last one ends its wait, the log hears that recording goes on when any of them does.
    void OnRecordPauseEnded(bool goesOn);
    // The store says that a recording goes on that waits for nothing here: its wait ended as its
    // camera went offline. While nothing waits and the log's last word is that recording waits, the
    // log hears that it goes on.
    void OnRecordGoesOn();
    // A store that does not cycle took no more of a recording for want of room (why): it ended.
    void OnRecordStopped(int why);
    // Tells the notice sinks.
    void OnRecordNotice(int notice);

private:
    bool Reevaluate();

    IConfigSettingMan* m_configSettingMan;
    RecordMan::IBinRecordManage* m_binRecordManage;
    RecordMan::IAVIRecordManage* m_aviRecordManage;
    IPlayRecordLOC* m_playRecordLOC;
    bool m_rtRecording = false;
    bool m_pbRecording = false;
    bool m_pbDownRecording = false;
    bool m_recording = false;
    int m_paused = 0;            // recordings waiting for a root or room
    std::set<int> m_pausesSaid;  // why they wait, as told since the first of them began to
    bool m_wentOn = false;       // one of them records again
    bool m_waitTold = false;     // the log said that recording waits, and not yet that it goes on
};
