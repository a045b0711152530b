#pragma once
#include <map>
#include <memory>
#include <string>

#include "media/record/IAVIRecordManage.h"
#include "mediakit/IZelkAVIEX.h"

namespace RecordMan {

class CAVIRecordManage;

// One camera's AVI files: a file opens at a key frame and closes on a split, a rename, a change of
// settings, folder or codec, or when recording stops.
class CAVIRecordWriter : public IZelkAVISink {
public:
    explicit CAVIRecordWriter(CAVIRecordManage* owner);
    void OnAVISplit() override;
    void OnAVIReserved() override;
    void OnAVIWriteFailed(bool diskFull) override;
    virtual ~CAVIRecordWriter();
    CAVIRecordWriter(const CAVIRecordWriter&) = delete;
    CAVIRecordWriter& operator=(const CAVIRecordWriter&) = delete;

    void SetName(const wchar_t* name);
    void SetOptions(uint8_t standardFlag, int splitMinutes, int sizeLimitMB);
    void Close();
    bool InputData(const BinFrame* frame, uint32_t frameRate);
    void SetTexts(const wchar_t* textA, const wchar_t* textB, const wchar_t* textC);

    bool IsFileOpen() const { return m_process != nullptr; }
    const std::wstring& FilePath() const { return m_path; }
    int Error() const { return m_error; }

private:
    // A name for a file that starts at `time`; empty when every candidate is taken.
    std::wstring NewFileName(const TimeValue& time) const;
    // Opens a file for a key frame of the codec at `time`; kAVIRecordOK, or why none was made.
    int OpenFile(const TimeValue& time, int codec, uint32_t frameRate);

    CAVIRecordManage* m_owner;
    IZelkAVIEX* m_process = nullptr;
    std::wstring m_name;
    std::wstring m_textA, m_textB, m_textC;
    uint8_t m_standardFlag = 0;
    int m_splitMinutes = 0;
    int m_sizeLimit = 0;
    int m_codec = IZelkAVIEX::kCodecH264;
    std::wstring m_path;
    int m_error = kAVIRecordOK;
};

class CAVIRecordManage : public IAVIRecordManage {
public:
    CAVIRecordManage() = default;
    bool SetRecordPath(const wchar_t* folder) override;
    const wchar_t* GetRecordPath() override;
    int StopRecord(uint32_t camera) override;
    void StopAllRecords() override;
    bool SetCameraName(uint32_t camera, const wchar_t* name) override;
    bool StartRecordEx(uint32_t camera, uint32_t mediaKey, const wchar_t* name, uint8_t standardFlag,
                       int splitMinutes, int sizeLimitMB) override;
    bool StartRecord(uint32_t camera, uint32_t mediaKey, const wchar_t* name) override;
    bool IsRecording(uint32_t camera) override;
    bool InputData(uint32_t camera, const BinFrame* frame, uint32_t frameRate) override;
    bool SetCameraTexts(uint32_t camera, const wchar_t* textA, const wchar_t* textB,
                        const wchar_t* textC) override;
    int GetRecordError(uint32_t camera) override;
    virtual ~CAVIRecordManage();

    // The camera's writer, null without one.
    CAVIRecordWriter* FindWriter(uint32_t camera) const;

private:
    struct Entry {
        std::unique_ptr<CAVIRecordWriter> writer;
        uint32_t mediaKey;
    };
    std::wstring m_folder;
    std::map<uint32_t, Entry> m_entries;
};

}  // namespace RecordMan
