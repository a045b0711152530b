/*
 * Writes an AVI file front to back and then returns to its start. Open puts down a header with
 * provisional values, WriteChunk appends each chunk and notes it in m_index, and Close adds the
 * index and overwrites the header once sizes, counts and rate are known. All writing passes
 * through Put, which refuses more after the first failure, so callers may run on and ask HasFailed
 * later. The rewrite relies on the header keeping its length of 326 bytes.
 */
#include "mediakit/AVIWriter.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>

#include "base/FileSync.h"
#include "mediakit/MediaFile.h"
#include "platform/fileapi.h"
#include "platform/byteorder.h"

// FourCCIndex in AVIProcess.cpp returns positions in this table, so the order must stay.
const char* const AVIWriter::kFourCC[9] = {"xvid", "qbxd", "qbhd", "h264", "qbmg",
                                           "mjpg", "qbtl", "tmal", "qbht"};

namespace {

void PutTag(uint8_t* p, const char* tag) {
    std::memcpy(p, tag, 4);
}

// A header field computed from the frame rate, held to what a signed 32-bit field takes: a stream
// far slower or faster than any camera would otherwise overflow the conversion.
uint32_t RateField(double value) {
    constexpr double kLargest = 2147483647.0;
    return uint32_t(int32_t(value < kLargest ? value : kLargest));
}

}  // namespace

AVIWriter::~AVIWriter() {
    Close();
}

void AVIWriter::Fail() {
    // Later failures must not replace the first cause, which IsDiskFull reads.
    if (!m_failed) {
        m_errno = errno;
    }
    m_failed = true;
}

bool AVIWriter::IsDiskFull() const {
    return m_errno == ENOSPC || m_errno == EDQUOT;
}

bool AVIWriter::Put(const void* data, size_t size) {
    if (m_failed || m_file == nullptr) {
        return false;
    }
    // A zero size skips fwrite, so WriteVideo may pass a null header.
    if ((size != 0 && std::fwrite(data, 1, size, m_file) != size) || std::ferror(m_file)) {
        Fail();
    }
    return !m_failed;
}

int AVIWriter::Open(const std::wstring& path, int width, int height, float frameRate, int channels,
                    int sampleRate, int fourccIndex) {
    // Close must run before m_failed is cleared, as it uses the flag to decide what becomes of the
    // earlier file.
    Close();
    m_failed = false;
    m_errno = 0;
    FILE* file = OpenMediaFile(path, "wb");
    if (file == nullptr) {
        m_errno = errno;
        return -1;
    }
    m_file = file;
    // Only a file of our own is ever removed, never a device or pipe that the path names.
    struct stat info {};
    m_path = fstat(fileno(file), &info) == 0 && S_ISREG(info.st_mode) ? path : std::wstring();
    m_width = width;
    m_height = height;
    m_frameRate = frameRate;
    m_fourccIndex = (fourccIndex >= 0 && fourccIndex < 9) ? fourccIndex : 0;
    m_channels = int16_t(channels);
    m_sampleRate = sampleRate;
    m_index.clear();
    if (!WriteHeader(0, true)) {
        std::fclose(m_file);
        m_file = nullptr;
        RemoveMediaFile(path);
        // fclose may have changed errno; this restores the cause of the failed write for the
        // caller.
        errno = m_errno;
        return -1;
    }
    return 0;
}

bool AVIWriter::WriteHeader(uint32_t riffSize, bool audioStream) {
    uint8_t h[kHeaderSize] = {};
    const float rate = m_frameRate > 0.0f ? m_frameRate : 15.0f;
    const uint32_t width = uint32_t(m_width);
    const uint32_t height = uint32_t(m_height);
    const uint32_t bufferSize = width * height * 3;
    const char* fourcc = kFourCC[m_fourccIndex];

    PutTag(h + 0, "RIFF");
    zplat::StoreLE32(h + 4, riffSize);
    PutTag(h + 8, "AVI ");
    PutTag(h + 12, "LIST");
    // The list's content runs from byte 20 to byte 314, which makes 294. Without sound it ends 102
    // bytes earlier, at 212, where the JUNK chunk begins and fills the gap up to 314.
    zplat::StoreLE32(h + 16, audioStream ? 294 : 294 - kAudioListSize);
    PutTag(h + 20, "hdrl");
    PutTag(h + 24, "avih");
    zplat::StoreLE32(h + 28, 56);
    // Microseconds per frame: 25 frames per second give 40000.
    zplat::StoreLE32(h + 32, RateField(1000000.0f / rate));
    zplat::StoreLE32(h + 44, 0x810);
    zplat::StoreLE32(h + 48, uint32_t(m_videoCount));
    zplat::StoreLE32(h + 56, audioStream ? 2 : 1);
    zplat::StoreLE32(h + 60, bufferSize);
    zplat::StoreLE32(h + 64, width);
    zplat::StoreLE32(h + 68, height);

    PutTag(h + 88, "LIST");
    zplat::StoreLE32(h + 92, 116);
    PutTag(h + 96, "strl");
    PutTag(h + 100, "strh");
    zplat::StoreLE32(h + 104, 56);
    PutTag(h + 108, "vids");
    PutTag(h + 112, fourcc);
    zplat::StoreLE32(h + 128, 100);
    // The rate is stored over the scale of 100, which keeps two decimals: 12.5 becomes 1250 / 100.
    // The added half rounds to the nearest value.
    zplat::StoreLE32(h + 132, RateField(rate * 100.0f + 0.5f));
    zplat::StoreLE32(h + 140, uint32_t(m_videoCount));
    zplat::StoreLE32(h + 144, bufferSize);
    zplat::StoreLE16(h + 160, uint16_t(width));
    zplat::StoreLE16(h + 162, uint16_t(height));
    PutTag(h + 164, "strf");
    zplat::StoreLE32(h + 168, 40);
    zplat::StoreLE32(h + 172, 40);
    zplat::StoreLE32(h + 176, width);
    zplat::StoreLE32(h + 180, height);
    zplat::StoreLE16(h + 184, 1);
    zplat::StoreLE16(h + 186, 24);
    PutTag(h + 188, fourcc);
    zplat::StoreLE32(h + 192, bufferSize);

    if (audioStream) {
        PutAudioList(h);
    } else {
        // Without sound the file has no audio stream at all, rather than one of no length: its
        // place in the header is padding, so the chunks stay where they were written.
        PutTag(h + 212, "JUNK");
        zplat::StoreLE32(h + 216, kAudioListSize - 8);
    }

    PutTag(h + 314, "LIST");
    // The 4 is the "movi" tag itself. At Open m_moviBytes is 0; the rewrite in Close supplies the
    // total, pad bytes included.
    zplat::StoreLE32(h + 318, 4 + m_moviBytes);
    PutTag(h + 322, "movi");
    return Put(h, sizeof(h));
}

void AVIWriter::PutAudioList(uint8_t* h) const {
    const uint32_t channels = uint32_t(uint16_t(m_channels));
    const uint32_t sampleRate = uint32_t(m_sampleRate);
    PutTag(h + 212, "LIST");
    zplat::StoreLE32(h + 216, kAudioListSize - 8);
    PutTag(h + 220, "strl");
    PutTag(h + 224, "strh");
    zplat::StoreLE32(h + 228, 56);
    PutTag(h + 232, "auds");
    // Rate over scale gives samples per second: mono at 8000 stores 16000 over 2. In these units
    // 16000 bytes of sound are 8000 samples, one second.
    zplat::StoreLE32(h + 252, 2 * channels);
    zplat::StoreLE32(h + 256, 2 * channels * sampleRate);
    // The stream's length is in its own units, samples (rate / scale), not chunks, so that readers
    // get the audio's real duration.
    zplat::StoreLE32(h + 264, m_audioBytes / (2 * (channels != 0 ? channels : 1)));
    PutTag(h + 288, "strf");
    zplat::StoreLE32(h + 292, 18);
    zplat::StoreLE16(h + 296, 1);
    zplat::StoreLE16(h + 298, uint16_t(channels));
    zplat::StoreLE32(h + 300, sampleRate);
    zplat::StoreLE32(h + 304, sampleRate * channels * 2);
    zplat::StoreLE16(h + 308, 2);
    zplat::StoreLE16(h + 310, 16);
    zplat::StoreLE16(h + 312, 0);
}

bool AVIWriter::WriteChunk(const char* id, const uint8_t* header, int headerLength, const uint8_t* payload,
                           int length, uint32_t flags) {
    if (m_file == nullptr || m_failed || headerLength < 0 || length < 0) {
        return false;
    }
    long position = std::ftell(m_file);
    if (position < 0) {
        Fail();
        return false;
    }
    // RIFF chunks start at even offsets. The pad byte is written before the next chunk rather than
    // right after the odd one; it counts in m_moviBytes but not in a chunk's size.
    if (position & 1) {
        uint8_t zero = 0;
        if (!Put(&zero, 1)) {
            return false;
        }
        m_moviBytes += 1;
    }
    const uint32_t size = uint32_t(headerLength) + uint32_t(length);
    uint8_t chunkHeader[8];
    PutTag(chunkHeader, id);
    zplat::StoreLE32(chunkHeader + 4, size);
    if (!Put(chunkHeader, 8) || !Put(header, size_t(headerLength)) || !Put(payload, size_t(length))) {
        return false;
    }
    m_moviBytes += 8 + size;

    // Reached only when the whole chunk was accepted, so one cut short by a failed write does not
    // enter the index.
    IndexEntry entry;
    std::memcpy(entry.id, id, 4);
    entry.flags = flags;
    entry.size = size;
    // Offsets count from the "movi" tag, so the first chunk is at 4. If it holds 101 bytes, the
    // next is at 4 + 101 + 8 + 1 = 114, the final 1 being the pad byte.
    if (m_index.empty()) {
        entry.offset = 4;
    } else {
        const IndexEntry& last = m_index.back();
        entry.offset = last.offset + last.size + 8 + (last.size & 1);
    }
    m_index.push_back(entry);
    return true;
}

int AVIWriter::WriteVideo(const uint8_t* payload, int length, bool key) {
    // The key flag sets both the chunk's name and its index flag. A failed write returns the
    // unchanged count; CAVIProcess learns of it through HasFailed.
    if (WriteChunk(key ? "00db" : "00dc", nullptr, 0, payload, length, key ? 0x10 : 0)) {
        ++m_videoCount;
    }
    return m_videoCount;
}

int AVIWriter::WriteVideoEx(const uint8_t* header, int headerLength, const uint8_t* payload, int length,
                            bool key) {
    if (WriteChunk(key ? "00db" : "00dc", header, headerLength, payload, length, key ? 0x10 : 0)) {
        ++m_videoCount;
    }
    return m_videoCount;
}

void AVIWriter::WriteAudio(const uint8_t* pcm, int length) {
    if (WriteChunk("01wb", nullptr, 0, pcm, length, 0x10)) {
        ++m_audioCount;
        // PutAudioList turns this total into the stream's length in samples.
        m_audioBytes += uint32_t(length);
    }
}

void AVIWriter::SetVideoSize(int width, int height) {
    // Kept in memory only; Close writes it into the header, so a size learned from the first key
    // frame still reaches the file.
    m_width = width;
    m_height = height;
}

void AVIWriter::SetAudioFormat(int channels, int sampleRate) {
    m_channels = int16_t(channels);
    m_sampleRate = sampleRate;
}

uint64_t AVIWriter::GetFileSize() {
    if (m_file == nullptr) {
        return 0;
    }
    // A flush is where a full disk shows up when the chunks fit the stream's buffer.
    if (std::fflush(m_file) != 0) {
        Fail();
    }
    long position = std::ftell(m_file);
    return position < 0 ? 0 : uint64_t(position);
}

void AVIWriter::Close() {
    if (m_file == nullptr) {
        return;
    }
    // The index is a chunk too and needs an even start.
    if (std::ftell(m_file) & 1) {
        uint8_t zero = 0;
        if (Put(&zero, 1)) {
            m_moviBytes += 1;
        }
    }
    uint8_t idx[8];
    PutTag(idx, "idx1");
    zplat::StoreLE32(idx + 4, uint32_t(16 * m_index.size()));
    Put(idx, 8);
    for (const IndexEntry& entry : m_index) {
        uint8_t e[16];
        PutTag(e, entry.id);
        zplat::StoreLE32(e + 4, entry.flags);
        zplat::StoreLE32(e + 8, entry.offset);
        zplat::StoreLE32(e + 12, entry.size);
        Put(e, 16);
    }
    std::fflush(m_file);
    long length = std::ftell(m_file);
    if (length >= 8 && std::fseek(m_file, 0, SEEK_SET) == 0) {
        // The RIFF size leaves out its own 8-byte head. After a failure Put writes nothing, so the
        // header from Open stays as it is.
        WriteHeader(uint32_t(length - 8), m_audioCount > 0);
    }
    // A finished file stays whole through a power cut, as a closed record minute does.
    const bool synced = !m_path.empty() && std::fflush(m_file) == 0 && SyncFileData(fileno(m_file));
    std::fclose(m_file);
    m_file = nullptr;
    if (m_failed && m_index.empty() && !m_path.empty()) {
        RemoveMediaFile(m_path);
    } else if (synced) {
        // Syncing the folder as well makes the file's name last, not just its data.
        SyncParentFolder(zplat::NativePath(m_path));
    }
    // Open does not reset the chunk counters and byte totals, so the next file depends on this.
    // m_failed and m_errno are left alone and can still be asked after Close.
    m_path.clear();
    m_videoCount = 0;
    m_audioCount = 0;
    m_audioBytes = 0;
    m_moviBytes = 0;
    m_width = 0;
    m_height = 0;
    m_fourccIndex = 0;
    m_channels = 1;
    m_sampleRate = 8000;
    m_index.clear();
}
