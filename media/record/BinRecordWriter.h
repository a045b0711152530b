#pragma once
// Records one camera's frames through a storage recorder, restarting it when a setting that the
// recorder only takes at start changes.
#include <cstdint>
#include <string>

#include "media/record/IBinRecordManage.h"
#include "media/record/RecordTypes.h"
#include "storage/storvex.h"

namespace RecordMan {

class CBinRecordManage;

class CBinRecordWriter : public IRecordSink {
public:
    CBinRecordWriter(CBinRecordManage* owner, uint32_t camera);
    virtual ~CBinRecordWriter();
    CBinRecordWriter(const CBinRecordWriter&) = delete;
    CBinRecordWriter& operator=(const CBinRecordWriter&) = delete;

    void SetName(const wchar_t* name);
    bool SetFlags(int flags);
    bool SetAudio(bool audio);
    bool SetPolicy(int policy);
    bool SetKeepHours(int hours);
    bool Start();
    void Stop();
    bool Restart();
    bool InputData(const BinFrame* frame, uint16_t rate);

    int GetFlags() const { return m_flags; }
    bool GetAudio() const { return m_audio; }
    int GetPolicy() const { return m_policy; }
    int GetKeepHours() const { return m_keepHours; }
    uint16_t GetRecordRate() const { return m_rate; }
    bool IsRecording() const { return m_recorder != nullptr; }

    void OnRecordStatus(IRecord* recorder, const QSTErrorInfo* status) override;

private:
    QSTCameraEntry CameraEntry() const;

    IRecord* m_recorder = nullptr;
    CBinRecordManage* m_owner;
    uint32_t m_camera;
    int m_flags = 0x5E;
    bool m_audio = false;
    int m_policy = kRecordPolicyKeep;
    int m_keepHours = 720;
    uint16_t m_rate = 0;
    std::wstring m_name;
};

// Retention in hours: 0 stands for 720; false outside 1..17520.
bool NormalizeKeepHours(int hours, int& normalized);
// Whether the policy is one of RecordPolicy.
bool IsRecordPolicy(int policy);

}  // namespace RecordMan
