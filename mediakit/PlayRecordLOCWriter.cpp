/*
 * Writes one recording file: a fixed header, then frame records, then an index of the seconds
 * recorded. Records belong to one of three groups, one for video and two for audio, and each group
 * is a chain: its header entry gives the first record, and each record ends with a link that is
 * filled in when the group's next record is written. The header is kept in memory and reaches the
 * disk in the constructor and again in the destructor, which adds the index. A failed write closes
 * and deletes the whole file.
 */
#include "mediakit/PlayRecordLOCWriter.h"

#include <atomic>
#include <stdexcept>
#include <string>

#include "base/PathUtil.h"
#include "mediakit/MediaFile.h"
#include "platform/byteorder.h"
#include "platform/codepage.h"

namespace {

// Shared by all writers of the process, so two files for the same camera name get different
// numbers.
std::atomic<int> g_fileSequence{0};
std::atomic<int> g_unnamedCamera{0};

// Stands for "no offset": the end of a chain, an empty group or an index not yet written.
constexpr uint32_t kNone = 0xFFFFFFFFu;
constexpr uint32_t kVideoKind = 11;
constexpr uint32_t kAudioKind = 12;

// Longest file-name part in UTF-8 bytes, leaving room for "-ZMTK-<n>.zmtk" within a file name.
constexpr size_t kMaxNameBytes = 200;

}  // namespace

std::wstring CPlayRecordLOCWriter::FileNamePart(const std::wstring& cameraName) {
    std::wstring name;
    for (wchar_t c : MakeValidFileNameW(cameraName)) {
        if (c >= 0x20 && c != 0x7F) {
            name.push_back(c);
        }
    }
    // The limit counts bytes, not characters: a name of 100 characters of 3 bytes each is cut to
    // 66, or 198 bytes.
    while (!name.empty() && zplat::WideToUtf8(name).size() > kMaxNameBytes) {
        name.pop_back();
    }
    if (name == L"." || name == L"..") {
        return {};
    }
    return name;
}

CPlayRecordLOCWriter::CPlayRecordLOCWriter(const std::wstring& folder, const std::wstring& cameraName) {
    if (folder.empty()) {
        throw std::runtime_error("no record folder");
    }
    // The records store this name unaltered; the cleaning below affects the file name only.
    m_cameraName = cameraName;
    if (m_cameraName.empty()) {
        m_cameraName = L"Camera" + std::to_wstring(++g_unnamedCamera);
    }
    // Names come from servers: they become one plain file name in the folder, never a path.
    std::wstring part = FileNamePart(m_cameraName);
    if (part.empty()) {
        part = L"Camera" + std::to_wstring(++g_unnamedCamera);
    }
    m_path = folder + L"/" + part + L"-ZMTK-" + std::to_wstring(++g_fileSequence) + L".zmtk";
    m_file = OpenMediaFile(m_path, "wb");
    if (m_file == nullptr) {
        throw std::runtime_error("cannot create the recording file");
    }

    SetHeader32(0, 0);
    SetHeader32(4, 1);
    SetHeader32(8, 80);
    SetHeader32(12, 0);
    SetHeader32(16, kNone);
    for (int i = 0; i < 3; ++i) {
        const int at = m_groups[i].headerOffset;
        const uint32_t kind = i == 0 ? kVideoKind : kAudioKind;
        SetHeader32(at, kind);
        SetHeader32(at + 4, 12);
        SetHeader32(at + 8, 0);
        SetHeader32(at + 12, 0);
        SetHeader32(at + 16, kNone);
        SetHeader32(at + 20, kind);
    }
    SetHeader32(92, 1);
    if (!Put(m_header, kHeaderSize) || std::fflush(m_file) != 0) {
        // The destructor does not run when a constructor throws, so the file has to be closed and
        // removed here.
        Abandon();
        throw std::runtime_error("cannot write the recording file");
    }
}

// Finishes the file. After Abandon m_file is null and nothing is left to do.
CPlayRecordLOCWriter::~CPlayRecordLOCWriter() {
    if (m_file == nullptr) {
        return;
    }
    bool ok = std::fseek(m_file, 0, SEEK_END) == 0;
    const long indexOffset = ok ? std::ftell(m_file) : -1;
    ok = ok && indexOffset >= 0;
    if (ok) {
        // The index goes behind the last record, and only now do its count and offset enter the
        // header.
        SetHeader32(12, uint32_t(m_seconds.size()));
        SetHeader32(16, uint32_t(indexOffset));
        for (uint32_t second : m_seconds) {
            if (!Put32(second)) {
                ok = false;
                break;
            }
        }
    }
    // Rewriting the header also brings the groups' first and last seconds and first record offsets
    // to the disk, which until now were set in memory only.
    ok = ok && std::fseek(m_file, 0, SEEK_SET) == 0 && Put(m_header, kHeaderSize);
    if (!ok) {
        Abandon();
        return;
    }
    const bool closed = std::fclose(m_file) == 0;
    m_file = nullptr;
    // Buffered data may fail to reach the disk as late as this, so a failed close removes the file
    // too.
    if (!closed) {
        RemoveMediaFile(m_path);
    }
}

// Changes the copy in memory only.
void CPlayRecordLOCWriter::SetHeader32(int offset, uint32_t value) {
    zplat::StoreLE32(m_header + offset, value);
}

uint32_t CPlayRecordLOCWriter::Header32(int offset) const {
    return zplat::LoadLE32(m_header + offset);
}

bool CPlayRecordLOCWriter::Put(const void* data, size_t size) {
    return size == 0 || std::fwrite(data, 1, size, m_file) == size;
}

bool CPlayRecordLOCWriter::Put32(uint32_t value) {
    uint8_t bytes[4];
    zplat::StoreLE32(bytes, value);
    return Put(bytes, 4);
}

// Leaves m_file null, which makes later InputData calls return -1 and the destructor do nothing.
void CPlayRecordLOCWriter::Abandon() {
    if (m_file != nullptr) {
        std::fclose(m_file);
        m_file = nullptr;
    }
    RemoveMediaFile(m_path);
}

// Maps a frame type to its record code and group; null, with code unchanged, for types that are
// not recorded.
CPlayRecordLOCWriter::Group* CPlayRecordLOCWriter::GroupOf(uint32_t type, uint32_t& code) {
    switch (type) {
        case 2:
            code = 22;
            return &m_groups[0];
        case 3:
            code = 21;
            return &m_groups[0];
        case 5:
            code = 23;
            return &m_groups[0];
        case 7:
            code = 24;
            return &m_groups[0];
        case 8:
            code = 25;
            return &m_groups[0];
        default:
            break;
    }
    // Audio types come plain or raised by 16, and both forms share a code: 4 and 20 both give 33,
    // in groups 1 and 2. Types 33, 36 and 38 stay plain although they are above 16, as 17, 20 and
    // 22 are not in this list.
    const bool played = type >= 16 && (type - 16 == 1 || type - 16 == 4 || type - 16 == 6 ||
                                       type - 16 == 33 || type - 16 == 36 || type - 16 == 38);
    switch (played ? type - 16 : type) {
        case 1:
            code = 32;
            break;
        case 4:
            code = 33;
            break;
        case 6:
            code = 31;
            break;
        case 33:
            code = 35;
            break;
        case 36:
            code = 36;
            break;
        case 38:
            code = 34;
            break;
        default:
            return nullptr;
    }
    return played ? &m_groups[2] : &m_groups[1];
}

// Returns 1 when the frame was written and the file goes on, 0 when the frame was refused and the
// file is unchanged, and -1 when the file must end. The last can also follow a written frame, when
// that frame reached a limit.
int CPlayRecordLOCWriter::InputData(const MediaFrame& frame) {
    if (m_file == nullptr) {
        return -1;
    }
    uint32_t code = 0;
    Group* group = GroupOf(frame.type, code);
    if (group == nullptr) {
        return 0;
    }
    const bool video = group == &m_groups[0];
    if (frame.data == nullptr && frame.size != 0) {
        return 0;
    }
    // A video frame carries its capture time in a media data header of at least 10 bytes and its
    // codec data behind it; anything shorter would be read past its end.
    if (video &&
        (frame.data == nullptr || frame.size == 0 || frame.data[0] < 10 || frame.data[0] >= frame.size)) {
        return 0;
    }

    // The new record's offset is taken at the end of the file, because the group's header entry or
    // its previous record will point there.
    if (std::fseek(m_file, 0, SEEK_END) != 0) {
        Abandon();
        return -1;
    }
    const long position = std::ftell(m_file);
    if (position < 0) {
        Abandon();
        return -1;
    }

    const uint32_t seconds = frame.time.seconds;
    const int32_t microseconds = frame.time.extra;
    const int at = group->headerOffset;
    if (group->started) {
        // Time may stand still but not run back within a group. Groups are compared only with
        // themselves, so audio may lag behind video.
        if (seconds < group->lastSeconds ||
            (seconds == group->lastSeconds && microseconds < group->lastMicroseconds)) {
            return -1;
        }
        if (seconds > Header32(at + 12)) {
            SetHeader32(at + 12, seconds);
        }
    } else {
        group->started = true;
        SetHeader32(at + 8, seconds);
        SetHeader32(at + 12, seconds);
        SetHeader32(at + 16, uint32_t(position));
    }
    group->lastSeconds = seconds;
    group->lastMicroseconds = microseconds;
    // The index covers the seconds of all three groups together.
    m_seconds.insert(seconds);

    if (!WriteRecord(frame, *group, code, position)) {
        Abandon();
        return -1;
    }
    const long end = std::ftell(m_file);
    // Flushed frame by frame, so a recording cut short keeps every frame written before the cut.
    if (end < 0 || std::fflush(m_file) != 0) {
        Abandon();
        return -1;
    }
    // Checked after writing, so the frame that reaches a limit is still part of this file.
    if (uint64_t(end) >= kMaxFileBytes || m_seconds.size() >= kMaxSeconds) {
        return -1;
    }
    return 1;
}

// Expects the file to be positioned at its end, with position holding that offset. On false the
// caller abandons the file, so a half-written record needs no repair.
bool CPlayRecordLOCWriter::WriteRecord(const MediaFrame& frame, Group& group, uint32_t code, long position) {
    // Points the group's previous record at this one. The link is overwritten in place, so the end
    // of the file must still be at position afterwards.
    if (group.linkPending) {
        if (std::fseek(m_file, group.linkOffset, SEEK_SET) != 0 || !Put32(uint32_t(position))) {
            return false;
        }
        group.linkPending = false;
        if (std::fseek(m_file, 0, SEEK_END) != 0 || std::ftell(m_file) != position) {
            return false;
        }
    }

    const bool video = &group == &m_groups[0];
    const uint8_t* payload = frame.data;
    uint32_t payloadLength = frame.size;
    uint32_t headerSeconds = 0;
    uint32_t headerMicroseconds = 0;
    if (video) {
        const uint8_t* h = frame.data;
        headerSeconds = zplat::LoadLE32(h + 2);
        headerMicroseconds = zplat::LoadLE32(h + 6);
        // Drops the media data header, whose first byte is its length: 10 in a frame of 1000 bytes
        // leaves 990. InputData has made sure that at least one byte remains.
        payload = frame.data + h[0];
        payloadLength = frame.size - h[0];
    }
    const std::string name = zplat::WideToUtf16Le(m_cameraName);
    // Counted in 16-bit units, so the name takes twice as many bytes.
    const uint32_t nameUnits = uint32_t(name.size() / 2);

    bool ok = Put32(code) && Put32(kFrameHeaderSize + nameUnits + payloadLength) &&
              Put32(frame.time.seconds) && Put32(uint32_t(frame.time.extra)) &&
              Put32(video ? frame.width : 0) && Put32(video ? frame.height : 0) && Put32(headerSeconds) &&
              Put32(headerMicroseconds) && Put32(nameUnits) && Put(name.data(), name.size()) &&
              Put32(payloadLength) && Put(payload, payloadLength);
    if (!ok) {
        return false;
    }
    const long link = std::ftell(m_file);
    if (link < 0) {
        return false;
    }
    group.linkPending = true;
    // Remembers where the link stands so that the group's next record can fill it in. With the
    // link at 300 and its 4 bytes followed by the 4 of the code, a record written directly after
    // starts at 308, and 308 is what goes to 300. The group's last record keeps kNone.
    group.linkOffset = link;
    return Put32(kNone) && Put32(code);
}
