/*
 * Declares the conversion manager, which stands between the storage library's converter and the
 * application's sinks. It is a control interface to its callers, an observable to the sinks and
 * itself the sink of the converter. The event methods therefore come in pairs: the library calls
 * those with a converter argument, and these call the ones without it.
 */
#pragma once
#include <string>
#include <vector>

#include "media/record/IBinAVIConvertManage.h"
#include "storage/storvex.h"

namespace RecordMan {

class CBinAVIConvertManage : public IBinAVIConvertManage,
                             public zelk::IZelkObservable<IBinAVIConvertManageSink>,
                             public IAVIConverterSink {
public:
    CBinAVIConvertManage();
    virtual ~CBinAVIConvertManage();

    bool Register(IBinAVIConvertManageSink* sink) override;
    bool Unregister(IBinAVIConvertManageSink* sink) override;
    bool SetSourcePath(const wchar_t* const* folders, int count) override;
    bool SetDestPath(const wchar_t* folder) override;
    bool SetCameraList(const uint32_t* cameras, const wchar_t* const* names, int count) override;
    bool StartConvertEx(const TimeValue* from, const TimeValue* to, uint8_t standardFlag, int splitMinutes,
                        int sizeLimitMB) override;
    bool StartConvert(const TimeValue* from, const TimeValue* to) override;
    void StopConvert() override;
    bool PauseConvert() override;
    bool ResumeConvert() override;
    bool IsConverting() override;
    bool IsPaused() override;

    // Holds the keys that SetCameraList() kept, without the zero ones; Names() has the same length
    // and order.
    const std::vector<uint32_t>& Cameras() const { return m_cameras; }
    const std::vector<std::string>& Names() const { return m_names; }

    // Raising the events to the registered sinks.
    void OnConvertFinish() override;
    void OnConvertProgress(int percent) override;
    void OnConvertError(int code) override;

    // The storage library's reports.
    void OnConvertFinish(IAVIConverter* converter) override;
    void OnConvertProgress(IAVIConverter* converter, int32_t percent) override;
    void OnConvertError(IAVIConverter* converter, const QSTErrorInfo* error) override;

private:
    // Owned here and released with QST_DelIAVIConverter(). Between calls it is non-null exactly
    // while m_converting is true.
    IAVIConverter* m_converter = nullptr;
    bool m_converting = false;
    bool m_paused = false;
    std::vector<std::wstring> m_sources;
    std::vector<uint32_t> m_cameras;
    // UTF-8 texts, one for each entry of m_cameras.
    std::vector<std::string> m_names;
    std::wstring m_dest;
};

}  // namespace RecordMan
