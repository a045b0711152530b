#pragma once
// Writes one RIFF AVI file with one video and one 16-bit PCM audio stream: a fixed 326-byte header,
// the movi chunks, the idx1 index, and the header again with the final values on Close (without the
// audio stream when the file took no sound). A file that failed before it took a chunk is removed
// on Close: it would only be an empty file.
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

class AVIWriter {
public:
    // FOURCC table, indexed by the FOURCC index given to Open.
    static const char* const kFourCC[9];
    static constexpr int kHeaderSize = 326;
    // The audio stream's list in the header, its 8-byte chunk head included.
    static constexpr uint32_t kAudioListSize = 102;

    AVIWriter() = default;
    AVIWriter(const AVIWriter&) = delete;
    AVIWriter& operator=(const AVIWriter&) = delete;
    ~AVIWriter();

    // 0 on success, -1 when the file cannot be created or its header not written.
    int Open(const std::wstring& path, int width, int height, float frameRate, int channels, int sampleRate,
             int fourccIndex);
    void Close();
    // Each returns the new video chunk count.
    int WriteVideo(const uint8_t* payload, int length, bool key);
    int WriteVideoEx(const uint8_t* header, int headerLength, const uint8_t* payload, int length, bool key);
    void WriteAudio(const uint8_t* pcm, int length);
    void SetVideoSize(int width, int height);
    void SetAudioFormat(int channels, int sampleRate);
    // Flushes and returns the file position; 0 without a file.
    uint64_t GetFileSize();

    int GetVideoCount() const { return m_videoCount; }
    int GetAudioCount() const { return m_audioCount; }
    int GetSampleRate() const { return m_sampleRate; }
    // True once a write to the file has failed; nothing more is written to it.
    bool HasFailed() const { return m_failed; }
    // True when the file could not be made or written for want of room.
    bool IsDiskFull() const;

    // The owner may change the rate until Close; 0 or less writes 15 frames per second.
    float m_frameRate = 0.0f;

private:
    struct IndexEntry {
        char id[4];
        uint32_t flags;
        uint32_t offset;
        uint32_t size;
    };

    bool WriteChunk(const char* id, const uint8_t* header, int headerLength, const uint8_t* payload,
                    int length, uint32_t flags);
    // The header, the audio stream's list in it only when `audioStream`.
    bool WriteHeader(uint32_t riffSize, bool audioStream);
    // The audio stream's list, at its offset in the header `h`.
    void PutAudioList(uint8_t* h) const;
    bool Put(const void* data, size_t size);
    // Notes the first failure and its cause; nothing more is written.
    void Fail();

    FILE* m_file = nullptr;
    std::wstring m_path;  // the regular file written, empty for anything else
    bool m_failed = false;
    int m_errno = 0;  // why the file failed
    int m_videoCount = 0;
    int m_audioCount = 0;
    uint32_t m_audioBytes = 0;
    uint32_t m_moviBytes = 0;
    int m_width = 0;
    int m_height = 0;
    int m_fourccIndex = 0;
    int16_t m_channels = 1;
    int m_sampleRate = 8000;
    std::vector<IndexEntry> m_index;
};
