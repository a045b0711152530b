/*
 * Declares the object between callers that record cameras and the storage library. Calls enter
 * through IBinRecordManage and end in a camera's writer or in a storage request. The library
 * answers through IDeleteSink and IStatSink, and the answers go out as events to the registered
 * sinks. Methods such as OnStatTime therefore exist twice: the overload taking a request pointer
 * receives the answer, the one taking a camera number raises the event.
 */
#pragma once
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "media/record/BinRecordWriter.h"
#include "media/record/IBinRecordManage.h"
#include "storage/storvex.h"

namespace RecordMan {

// Writers and storage requests are given this object's address, so it has to outlive them; the
// destructor removes them all before it ends.
class CBinRecordManage : public IBinRecordManage,
                         public zelk::IZelkObservable<IBinRecordManageSink>,
                         public IDeleteSink,
                         public IStatSink {
public:
    CBinRecordManage();
    ~CBinRecordManage() override;

    void InitStorage() override;
    void UninitStorage() override;
    bool Register(IBinRecordManageSink* sink) override;
    bool Unregister(IBinRecordManageSink* sink) override;
    bool SetManagePath(const wchar_t* const* paths, int count) override;
    int GetManagePathCount() override;
    // Returns null for an index out of range. The text is overwritten by the next call.
    const wchar_t* GetManagePath(int index) override;
    bool SetReserveSize(int megabytes) override;
    int GetReserveSize() override;
    bool SetCameraRecordFlags(uint32_t camera, int flags) override;
    bool SetRecordFlags(int flags) override;
    int GetCameraRecordFlags(uint32_t camera) override;
    int GetRecordFlags() override;
    bool SetCameraRecordAudio(uint32_t camera, bool audio) override;
    bool SetRecordAudio(bool audio) override;
    bool GetCameraRecordAudio(uint32_t camera) override;
    bool GetRecordAudio() override;
    bool SetCameraRecordPolicy(uint32_t camera, int policy) override;
    bool SetRecordPolicy(int policy) override;
    int GetCameraRecordPolicy(uint32_t camera) override;
    int GetRecordPolicy() override;
    bool SetCameraKeepHours(uint32_t camera, int hours) override;
    bool SetKeepHours(int hours) override;
    int GetCameraKeepHours(uint32_t camera) override;
    int GetKeepHours() override;
    void RemoveCamera(uint32_t camera) override;
    void RemoveAllCameras() override;
    bool SetCameraName(uint32_t camera, const wchar_t* name) override;
    bool AddCamera(uint32_t camera, const wchar_t* name) override;
    bool IsCameraRecording(uint32_t camera) override;
    bool InputData(const BinFrame* frame, uint16_t rate) override;
    bool DeleteRecords(uint32_t camera, const TimeValue* from, const TimeValue* to) override;
    bool StatTime(uint32_t camera) override;
    bool StatSize(uint32_t camera) override;
    bool StatNewestTime(uint32_t camera) override;

    // The writers' reports.
    virtual void NotifyWriterError(uint32_t camera, int code);

    // Raising the events to the registered sinks.
    void OnWriterError(uint32_t camera, int code) override;
    void OnDeleterError(uint32_t camera, int code) override;
    void OnStatError(uint32_t camera, int code) override;
    void OnStatTime(uint32_t camera, int value) override;
    void OnStatSize(uint32_t camera, int value) override;
    void OnStatNewestTime(uint32_t camera, const TimeValue* newest) override;

    // The storage library's answers.
    void OnDeleterError(IDelete* deleter, const QSTErrorInfo* result) override;
    void OnStatTime(IStat* stat, int32_t camera, int32_t minutes) override;
    void OnStatSize(IStat* stat, int32_t camera, int32_t kilobytes) override;
    void OnStatNewestTime(IStat* stat, int32_t camera, const StorTime* newest) override;
    void OnStatError(IStat* stat, const QSTErrorInfo* error) override;

private:
    using Sink = IBinRecordManageSink;
    CBinRecordWriter* FindWriter(uint32_t camera) const;
    // Takes the statistic to run as a pointer to an IStat method.
    bool StartStat(uint32_t camera, bool (IStat::*request)(uint32_t));
    uint32_t ForgetStat(IStat* stat);

    // Defaults for writers added later: 720 hours is 30 days.
    int m_keepHours = 720;
    int m_flags = 0;
    bool m_audio = false;
    int m_policy = kRecordPolicyKeep;
    int m_reserve = 0;
    std::vector<std::wstring> m_paths;
    // Backs the pointer that GetManagePath returns.
    std::wstring m_lastPath;
    // Owns the writers. Camera 0 never becomes a key, as AddCamera refuses it.
    std::map<uint32_t, std::unique_ptr<CBinRecordWriter>> m_writers;
    // Requests started and not yet answered, with their cameras. The pointers belong to the
    // library's create and delete calls, so erasing an entry alone does not free its request.
    std::map<IDelete*, uint32_t> m_deleters;
    std::map<IStat*, uint32_t> m_stats;
};

}  // namespace RecordMan
