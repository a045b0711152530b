/*
 * Writes cameras' network frames into AVI files, with one writer per recording camera. The manager
 * looks up the camera's entry, checks that the frame carries the entry's media key, and passes it
 * to the writer, which opens a file at a video frame of index 0 and then feeds it video and audio.
 * A new name or new options close the current file, and the next such frame opens one under the
 * new values. Writers ask the manager for the shared folder each time they open a file. The AVI
 * process calls back into its writer on a split or a failed write, and both end in Close().
 */
#include "media/record/AVIRecordManage.h"

#include <cerrno>
#include <iomanip>
#include <new>
#include <sstream>

#include "base/PathUtil.h"
#include "mediakit/AVIProcess.h"

namespace RecordMan {

namespace {

// Candidates numbered past this are not tried: the folder is taken as unusable.
constexpr int kMaxFileNumber = 100000;

// Network frame type to the AVI writer's audio type, -1 when it is not written as audio.
int AudioType(uint32_t frameType) {
    // Type 6 maps to 0, a valid audio type, so callers must test for >= 0 and not for a nonzero
    // result.
    switch (frameType) {
        case 6:
            return 0;
        case 1:
            return 1;
        case 4:
            return 2;
        case 38:
            return 10;
        case 33:
            return 11;
        case 36:
            return 12;
        default:
            return -1;
    }
}

// Network frame type to the AVI writer's video codec type, -1 when it is not video.
int VideoCodec(uint32_t frameType) {
    switch (frameType) {
        case 2:
            return IZelkAVIEX::kCodecMpeg4;
        case 3:
            return IZelkAVIEX::kCodecH264;
        case 5:
            return IZelkAVIEX::kCodecMjpeg;
        case 7:
            return IZelkAVIEX::kCodecQbtl;
        case 8:
            return IZelkAVIEX::kCodecH264SubHeader;
        default:
            return -1;
    }
}

// The nine characters that file names may not hold are removed, not replaced.
std::wstring CleanName(const std::wstring& name) {
    // "a:b*c" becomes "abc". A name made up of such characters alone becomes empty, and its files
    // are then called "Unknown".
    std::wstring clean;
    for (wchar_t c : name)
        if (std::wstring(L"\\/:*?\"<>|").find(c) == std::wstring::npos)
            clean.push_back(c);
    return clean;
}

}  // namespace

// The owner is not owned here: the manager holds the writer in its map, so it outlives the writer
// and can be asked for the folder.
CAVIRecordWriter::CAVIRecordWriter(CAVIRecordManage* owner) : m_owner(owner) {}

// The AVI process has this writer as its sink, so it is released while the writer still exists.
CAVIRecordWriter::~CAVIRecordWriter() {
    Close();
}

// With no process left, frames are refused until a video frame of index 0 opens the next file, so
// each part starts at a point where decoding can begin.
void CAVIRecordWriter::OnAVISplit() {
    Close();
}

void CAVIRecordWriter::OnAVIReserved() {}

// The damaged file ends here; the next key frame opens a new one.
void CAVIRecordWriter::OnAVIWriteFailed(bool diskFull) {
    // Set before Close(), which leaves m_error alone, so GetRecordError() keeps giving the cause
    // until a video frame is accepted again.
    m_error = diskFull ? kAVIRecordDiskFull : kAVIRecordWriteFailed;
    Close();
}

// Names are compared after cleaning: going from "ab" to "a:b" changes nothing and keeps the file
// open. Null counts as an empty name.
void CAVIRecordWriter::SetName(const wchar_t* name) {
    const std::wstring clean = CleanName(name != nullptr ? name : L"");
    if (clean != m_name) {
        m_name = clean;
        Close();
    }
}

// The AVI process gets these values only in OpenFile(), so a change has to end the current file to
// take effect. Equal values return early and do not cut the recording.
void CAVIRecordWriter::SetOptions(uint8_t standardFlag, int splitMinutes, int sizeLimitMB) {
    if (standardFlag == m_standardFlag && splitMinutes == m_splitMinutes && sizeLimitMB == m_sizeLimit)
        return;
    m_standardFlag = standardFlag;
    m_splitMinutes = splitMinutes;
    m_sizeLimit = sizeLimitMB;
    Close();
}

void CAVIRecordWriter::Close() {
    if (m_process == nullptr)
        return;
    // The member is cleared before the release, so a callback that reaches Close() during it finds
    // nothing to release a second time. m_path and m_error are kept.
    IZelkAVIEX* process = m_process;
    m_process = nullptr;
    m_codec = IZelkAVIEX::kCodecH264;
    ReleaseAVIProcess(process);
}

// The texts go along with each video frame, so new ones apply from the next frame and the file
// stays open.
void CAVIRecordWriter::SetTexts(const wchar_t* textA, const wchar_t* textB, const wchar_t* textC) {
    m_textA = textA != nullptr ? textA : L"";
    m_textB = textB != nullptr ? textB : L"";
    m_textC = textC != nullptr ? textC : L"";
}

// Builds folder/name-date-time-milliseconds.avi and tries "(1)", "(2)" and so on before the
// extension until a name is free. It only looks for the name; nothing is created or reserved here.
std::wstring CAVIRecordWriter::NewFileName(const TimeValue& frameTime) const {
    TimeValue time = frameTime;
    // A time given only as seconds still names its file by date.
    if (time.date == 0 && time.seconds != 0)
        MakeTimeValue(time.seconds, time.extra, time);
    // The fill character stays set, but setw holds for one value only and is therefore repeated.
    // The date is one decimal number: / 10000 gives the year, / 100 % 100 the month and % 100 the
    // day. The last term keeps the milliseconds within 0 to 999 even for a negative extra: -5 %
    // 1000 is -5, plus 1000 is 995.
    std::wostringstream base;
    base.fill(L'0');
    base << m_owner->GetRecordPath() << L'/' << (m_name.empty() ? L"Unknown" : m_name) << L'-' << std::setw(4)
         << time.date / 10000 << std::setw(2) << time.date / 100 % 100 << std::setw(2) << time.date % 100
         << std::setw(2) << int(time.hour) << std::setw(2) << int(time.minute) << std::setw(2)
         << int(time.second) << std::setw(3) << (time.extra % 1000 + 1000) % 1000;
    // Numbering goes on past 50 rather than overwrite an earlier recording.
    for (int number = 0; number <= kMaxFileNumber; ++number) {
        std::wstring candidate = base.str();
        if (number > 0)
            candidate += L"(" + std::to_wstring(number) + L")";
        candidate += L".avi";
        if (!FileExistsW(candidate))
            return candidate;
    }
    // OpenFile() takes the empty name as a failure to open.
    return std::wstring();
}

// Makes the folder first, then closes the old file, picks a name and opens. The writer's codec and
// path change only once Open() has succeeded.
int CAVIRecordWriter::OpenFile(const TimeValue& time, int codec, uint32_t frameRate) {
    if (!CreateDirTreeW(m_owner->GetRecordPath()))
        return kAVIRecordOpenFailed;
    Close();
    const std::wstring path = NewFileName(time);
    m_process = path.empty() ? nullptr : CreateAVIProcess(this);
    if (m_process == nullptr)
        return kAVIRecordOpenFailed;
    // A frame rate outside 1 to 255 is passed as -1: 25 stays 25, while 0 and 300 become -1.
    if (!m_process->Open(path.c_str(), m_name.c_str(), m_standardFlag != 0, codec, -1, -1,
                         frameRate > 0 && frameRate <= 255 ? int(frameRate) : -1)) {
        // errno is read before Close(), whose own calls could overwrite it. A full disk and an
        // exhausted quota are reported alike.
        const bool full = errno == ENOSPC || errno == EDQUOT;
        Close();
        return full ? kAVIRecordDiskFull : kAVIRecordOpenFailed;
    }
    // A size limit of 0 means 2000 here, and a split time of 0 or less means 65535 seconds. Given
    // minutes are turned into seconds, so 5 becomes 300.
    m_process->SetMaxFileSize(m_sizeLimit != 0 ? m_sizeLimit : 2000);
    m_process->SetMaxDuration(m_splitMinutes > 0 ? m_splitMinutes * 60 : 65535);
    m_codec = codec;
    m_path = path;
    return kAVIRecordOK;
}

// Tells audio from video by frame type. Audio goes only into a file that is already open; video
// may open one. False means that the frame was not written.
bool CAVIRecordWriter::InputData(const BinFrame* frame, uint32_t frameRate) {
    if (frame == nullptr)
        return false;
    const int audio = AudioType(frame->frameType);
    if (audio >= 0) {
        if (m_process == nullptr)
            return false;
        m_process->InputAudio(frame->payload, static_cast<int>(frame->payloadLength), frame->sequence, audio);
        return true;
    }
    const int codec = VideoCodec(frame->frameType);
    if (codec < 0)
        return false;
    // A bare stream, whether the frame says so or its header does not fit, gives the writer nothing
    // to take: no file is opened for it.
    const bool bare =
        frame->codecFlag == 0 || !HasMediaDataHeader(frame->payload, static_cast<int>(frame->payloadLength));
    // Index 0 marks the frame a file may start with. It opens one when none is open or when the
    // codec differs from the open file's; OpenFile() closes the old file in that case.
    if (frame->index == 0 && (m_process == nullptr || codec != m_codec)) {
        if (bare) {
            m_error = kAVIRecordNoMediaHeader;
            return false;
        }
        // The file is named after the frame's own time, not the clock at the moment of writing.
        const int opened = OpenFile(frame->time, codec, frameRate);
        if (opened != kAVIRecordOK) {
            m_error = opened;
            return false;
        }
    }
    // The bare test comes first, so a bare frame never reaches the process, even when a file is
    // open.
    if (bare || m_process == nullptr ||
        !m_process->InputVideoEx(frame->payload, static_cast<int>(frame->payloadLength), frame->sequence,
                                 frame->index, m_name.c_str(), m_textB.c_str(), m_textA.c_str(),
                                 m_textC.c_str()))
        return false;
    // An accepted video frame is what clears an earlier error; audio leaves it as it is.
    m_error = kAVIRecordOK;
    return true;
}

// Gives null when memory runs out, as nothrow new does not throw.
IAVIRecordManage* CreateAVIRecordManage() {
    return new (std::nothrow) CAVIRecordManage();
}

// The cast gives null for a null pointer or for another implementation of the interface; both
// return false and nothing is deleted.
bool ReleaseAVIRecordManage(IAVIRecordManage* manage) {
    auto* own = dynamic_cast<CAVIRecordManage*>(manage);
    if (own == nullptr)
        return false;
    delete own;
    return true;
}

CAVIRecordManage::~CAVIRecordManage() {
    StopAllRecords();
}

// A folder that cannot be made is refused and the earlier one stays in use. The trailing backslash
// is removed before the comparison, so the same folder with and without it does not end the files.
bool CAVIRecordManage::SetRecordPath(const wchar_t* folder) {
    const std::wstring path = RemoveTrailingBackslashW(folder != nullptr ? folder : L"");
    if (!CreateDirTreeW(path))
        return false;
    if (path != m_folder) {
        m_folder = path;
        // The writers stay registered; each opens its next file in the new folder.
        for (auto& [camera, entry] : m_entries)
            entry.writer->Close();
    }
    return true;
}

// The pointer leads into m_folder and holds only until the folder is next changed or the manager
// is destroyed.
const wchar_t* CAVIRecordManage::GetRecordPath() {
    return m_folder.c_str();
}

CAVIRecordWriter* CAVIRecordManage::FindWriter(uint32_t camera) const {
    auto it = m_entries.find(camera);
    return it == m_entries.end() ? nullptr : it->second.writer.get();
}

// Erasing the entry destroys its writer, which closes the file. Returns 1 when the camera was
// recording, otherwise 0.
int CAVIRecordManage::StopRecord(uint32_t camera) {
    return static_cast<int>(m_entries.erase(camera));
}

// Takes the first entry anew on each turn, because StopRecord() erases the one it is given.
void CAVIRecordManage::StopAllRecords() {
    while (!m_entries.empty())
        StopRecord(m_entries.begin()->first);
}

bool CAVIRecordManage::SetCameraName(uint32_t camera, const wchar_t* name) {
    CAVIRecordWriter* writer = FindWriter(camera);
    if (writer == nullptr)
        return false;
    writer->SetName(name);
    return true;
}

// Only sets up the entry; the file is opened later by a frame. Zero for the camera or the media
// key is refused before a running recording is touched.
bool CAVIRecordManage::StartRecordEx(uint32_t camera, uint32_t mediaKey, const wchar_t* name,
                                     uint8_t standardFlag, int splitMinutes, int sizeLimitMB) {
    if (camera == 0 || mediaKey == 0)
        return false;
    // A camera that already records gets a fresh writer: its file is closed, and its texts and
    // last error are dropped.
    StopRecord(camera);
    Entry& entry = m_entries[camera];
    entry.writer = std::make_unique<CAVIRecordWriter>(this);
    entry.mediaKey = mediaKey;
    entry.writer->SetName(name);
    entry.writer->SetOptions(standardFlag, splitMinutes, sizeLimitMB);
    return true;
}

// The three zeros select the defaults that OpenFile() applies for size and duration.
bool CAVIRecordManage::StartRecord(uint32_t camera, uint32_t mediaKey, const wchar_t* name) {
    return StartRecordEx(camera, mediaKey, name, 0, 0, 0);
}

bool CAVIRecordManage::IsRecording(uint32_t camera) {
    return FindWriter(camera) != nullptr;
}

// `camera` is the map's key, while frame->camera must equal the media key given at the start. The
// two may differ, and a mismatch is refused. The order of the tests keeps a missing entry or a
// null frame from being read.
bool CAVIRecordManage::InputData(uint32_t camera, const BinFrame* frame, uint32_t frameRate) {
    auto it = m_entries.find(camera);
    return it != m_entries.end() && frame != nullptr && frame->camera == it->second.mediaKey &&
           it->second.writer->InputData(frame, frameRate);
}

bool CAVIRecordManage::SetCameraTexts(uint32_t camera, const wchar_t* textA, const wchar_t* textB,
                                      const wchar_t* textC) {
    CAVIRecordWriter* writer = FindWriter(camera);
    if (writer == nullptr)
        return false;
    writer->SetTexts(textA, textB, textC);
    return true;
}

// A camera without a recording gives kAVIRecordOK too, so this result alone does not show that one
// is running.
int CAVIRecordManage::GetRecordError(uint32_t camera) {
    const CAVIRecordWriter* writer = FindWriter(camera);
    return writer == nullptr ? kAVIRecordOK : writer->Error();
}

}  // namespace RecordMan
