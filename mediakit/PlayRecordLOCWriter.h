#pragma once
// One local live-recording (ZMTK) file: a 96-byte header, frame records each chained to the next
// frame of its group, and at the end an index of the seconds that hold frames. Any I/O failure
// deletes the file.
#include <cstdint>
#include <cstdio>
#include <set>
#include <string>

#include "base/MediaFrame.h"

class CPlayRecordLOCWriter {
public:
    static constexpr int kHeaderSize = 96;
    static constexpr int kFrameHeaderSize = 36;
    static constexpr uint32_t kMaxFileBytes = 0x6FFFFFFF;
    static constexpr size_t kMaxSeconds = 86400;

    // Creates "<name>-ZMTK-<n>.zmtk" in the folder and writes its header; throws std::runtime_error
    // when the folder is empty or the file cannot be created or written.
    CPlayRecordLOCWriter(const std::wstring& folder, const std::wstring& cameraName);
    CPlayRecordLOCWriter(const CPlayRecordLOCWriter&) = delete;
    CPlayRecordLOCWriter& operator=(const CPlayRecordLOCWriter&) = delete;
    // Writes the index and the final header, or deletes the file when that fails.
    ~CPlayRecordLOCWriter();

    // 1: written, the file goes on. 0: not a recorded frame type, or a video frame whose media data
    // header does not fit it; nothing written. -1: the file must end (frame out of time order, a
    // limit reached, or a write failed and the file is gone).
    int InputData(const MediaFrame& frame);

    const std::wstring& GetFilePath() const { return m_path; }

    // The file-name part made from a camera name: one path component without the characters file
    // systems refuse; empty when nothing usable is left.
    static std::wstring FileNamePart(const std::wstring& cameraName);

private:
    struct Group {
        int headerOffset;  // of its group record in the header
        bool started = false;
        uint32_t lastSeconds = 0;
        int32_t lastMicroseconds = 0;
        bool linkPending = false;
        long linkOffset = 0;
    };

    Group* GroupOf(uint32_t type, uint32_t& code);
    bool WriteRecord(const MediaFrame& frame, Group& group, uint32_t code, long position);
    bool Put(const void* data, size_t size);
    bool Put32(uint32_t value);
    void SetHeader32(int offset, uint32_t value);
    uint32_t Header32(int offset) const;
    void Abandon();

    FILE* m_file = nullptr;
    std::wstring m_cameraName;
    std::wstring m_path;
    uint8_t m_header[kHeaderSize] = {};
    Group m_groups[3] = {{20}, {44}, {68}};
    std::set<uint32_t> m_seconds;
};
