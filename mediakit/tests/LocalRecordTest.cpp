/*
 * Checks recording to .zmtk files on two levels: CPlayRecordLOCWriter, which writes one file, and
 * IPlayRecordLOC, which maps cameras to files and decides when a new one starts. Frames are built
 * in memory and passed to InputData, and the file is then parsed again with ReadZmtk. A file gets
 * its index only when its writer is destroyed or its recording ends, so the tests end the writer
 * before they expect an index. The writer answers 1 for a stored frame, 0 for one it does not
 * record and -1 for one it cannot accept in this file; the recorder answers true or false.
 */
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "mediakit/IPlayRecordLOC.h"
#include "mediakit/PlayRecordLOCWriter.h"
#include "mediakit/tests/TestFiles.h"
#include "mediakit/tests/ZmtkReader.h"

using mediakit_test::ReadAll;
using mediakit_test::ReadZmtk;
using mediakit_test::ScratchFolder;
using mediakit_test::WithMediaHeader;
using mediakit_test::ZmtkFile;

namespace {

// A frame and the bytes it points to.
struct TestFrame {
    // `frame.data` points into `bytes` below. Moving the struct keeps that pointer valid because
    // the vector hands over its buffer; a copy would still point at the original's bytes.
    MediaFrame frame;
    std::vector<uint8_t> bytes;
};

// Video types get a media header in front of the payload and a picture size; other types are the
// bare payload. The payload is filled with the type number.
TestFrame Frame(uint32_t type, uint32_t seconds, int32_t microseconds, size_t payload = 16,
                uint32_t handle = 7) {
    TestFrame t;
    const bool video = type == 2 || type == 3 || type == 5 || type == 7 || type == 8;
    t.bytes = std::vector<uint8_t>(payload, uint8_t(type));
    if (video) {
        // The header's time is set 100 seconds before the frame's own, so a test can tell which of
        // the two ended up in which field: 1000 against 900.
        t.bytes = WithMediaHeader(t.bytes, seconds - 100, 250);
        t.frame.width = 704;
        t.frame.height = 576;
    }
    t.frame.type = type;
    t.frame.mediaHandle = handle;
    t.frame.time.seconds = seconds;
    t.frame.time.extra = microseconds;
    // Set only after the header has been added, since `bytes` is replaced above and an earlier
    // pointer would be stale.
    t.frame.data = t.bytes.data();
    t.frame.size = uint32_t(t.bytes.size());
    return t;
}

int Input(CPlayRecordLOCWriter& writer, uint32_t type, uint32_t seconds, int32_t microseconds,
          size_t payload = 16) {
    // The frame lives only until this call returns, so the writer must be done with the bytes by
    // then.
    TestFrame t = Frame(type, seconds, microseconds, payload);
    return writer.InputData(t.frame);
}

std::vector<std::filesystem::path> Files(const ScratchFolder& folder) {
    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder.path())) {
        if (entry.is_regular_file()) {
            files.push_back(entry.path());
        }
    }
    // Directory iteration has no defined order, so the paths are sorted to make results
    // repeatable.
    std::sort(files.begin(), files.end());
    return files;
}

}  // namespace

TEST(LocalRecordWriter, RoundTripThroughTheReader) {
    ScratchFolder folder;
    std::filesystem::path path;
    {
        CPlayRecordLOCWriter writer(folder.Wide(), L"Cam1");
        // Kept outside the block because the writer is gone when the file is read.
        path = writer.GetFilePath();
        EXPECT_EQ(Input(writer, 3, 1000, 10, 1000), 1);  // video, 20-byte media header
        EXPECT_EQ(Input(writer, 1, 1000, 20), 1);        // live audio
        EXPECT_EQ(Input(writer, 4, 1001, 0), 1);
        EXPECT_EQ(Input(writer, 20, 1001, 5), 1);  // played-back audio
        EXPECT_EQ(Input(writer, 54, 1002, 0), 1);
        EXPECT_EQ(Input(writer, 5, 1002, 1), 1);
        // Types that are not recorded give 0 and leave the writer usable.
        EXPECT_EQ(Input(writer, 9, 1003, 0), 0);  // not recorded
        EXPECT_EQ(Input(writer, 16, 1003, 0), 0);
    }
    ASSERT_EQ(path.parent_path(), folder.path());
    EXPECT_EQ(path.filename().string().rfind("Cam1-ZMTK-", 0), 0u);
    EXPECT_EQ(path.extension(), ".zmtk");

    std::vector<uint8_t> bytes = ReadAll(path);
    ZmtkFile file = ReadZmtk(bytes);
    EXPECT_EQ(file.fields[0], 0u);
    EXPECT_EQ(file.fields[1], 1u);
    EXPECT_EQ(file.fields[2], 80u);
    EXPECT_EQ(file.last, 1u);
    ASSERT_TRUE(file.indexComplete);
    // Each second is listed once, although two frames fall into each of the three.
    EXPECT_EQ(file.index, (std::vector<uint32_t>{1000, 1001, 1002}));
    // Three 4-byte seconds take 12 bytes, so the index that starts at fields[4] runs exactly to
    // the end of the file.
    EXPECT_EQ(file.fields[4] + 12, bytes.size());

    ASSERT_EQ(file.frames.size(), 6u);
    // Types 4 and 20 share code 33, so the code alone does not tell live from played-back audio;
    // the group does.
    const uint32_t codes[6] = {21, 32, 33, 33, 34, 23};
    for (size_t i = 0; i < 6; ++i) {
        EXPECT_EQ(file.frames[i].code, codes[i]) << i;
        EXPECT_EQ(file.frames[i].codeAgain, codes[i]) << i;
        EXPECT_EQ(file.frames[i].name, u"Cam1") << i;
    }
    // A 1,000-byte payload after a 20-byte media header: a 1,056-byte record whose size says 1,040.
    const auto& first = file.frames[0];
    EXPECT_EQ(first.size, 1040u);
    EXPECT_EQ(file.frames[1].offset - first.offset, 1056u);
    // The 20-byte media header is not part of the stored payload; its time moves into the record's
    // header fields, checked below.
    EXPECT_EQ(first.payload.size(), 1000u);
    EXPECT_EQ(first.width, 704u);
    EXPECT_EQ(first.height, 576u);
    EXPECT_EQ(first.seconds, 1000u);
    EXPECT_EQ(first.microseconds, 10u);
    EXPECT_EQ(first.headerSeconds, 900u);
    EXPECT_EQ(first.headerMicroseconds, 250u);
    // Audio has no media header, so the fields filled from it stay 0.
    EXPECT_EQ(file.frames[1].width, 0u);
    EXPECT_EQ(file.frames[1].headerSeconds, 0u);
    EXPECT_EQ(file.frames[1].payload.size(), 16u);

    // Each group chains only its own frames, from the header's first offset to -1.
    const std::vector<std::vector<size_t>> members = {{0, 5}, {1, 2}, {3, 4}};
    // The first and the latest second of each group, such as 1000 and 1002 for video.
    const uint32_t seconds[3][2] = {{1000, 1002}, {1000, 1001}, {1001, 1002}};
    for (size_t g = 0; g < 3; ++g) {
        const auto& group = file.groups[g];
        EXPECT_EQ(group.kind, g == 0 ? 11u : 12u);
        EXPECT_EQ(group.kindAgain, group.kind);
        EXPECT_EQ(group.twelve, 12u);
        EXPECT_EQ(group.firstSecond, seconds[g][0]) << g;
        EXPECT_EQ(group.latestSecond, seconds[g][1]) << g;
        EXPECT_EQ(group.firstOffset, file.frames[members[g][0]].offset) << g;
        EXPECT_EQ(file.frames[members[g][0]].next, file.frames[members[g][1]].offset) << g;
        EXPECT_EQ(file.frames[members[g][1]].next, 0xFFFFFFFFu) << g;
    }
}

TEST(LocalRecordWriter, EmptyGroupsAndOrder) {
    ScratchFolder folder;
    std::filesystem::path path;
    {
        CPlayRecordLOCWriter writer(folder.Wide(), L"Cam");
        path = writer.GetFilePath();
        EXPECT_EQ(Input(writer, 4, 50, 500), 1);
        const auto before = std::filesystem::file_size(path);
        // Type 6 is held to the time of the earlier type 4 frame, so the two share a group. Order
        // is judged to the microsecond.
        EXPECT_EQ(Input(writer, 6, 50, 400), -1);  // earlier within the same second
        EXPECT_EQ(Input(writer, 6, 49, 900), -1);
        EXPECT_EQ(std::filesystem::file_size(path), before);
        EXPECT_EQ(Input(writer, 2, 10, 0), 1);  // each group keeps its own order
        // A time equal to the last one is accepted; only an earlier one is refused.
        EXPECT_EQ(Input(writer, 6, 50, 500), 1);
    }
    ZmtkFile file = ReadZmtk(ReadAll(path));
    EXPECT_EQ(file.frames.size(), 3u);
    // A group without frames has -1 as its first offset and 0 for both seconds.
    EXPECT_EQ(file.groups[2].firstOffset, 0xFFFFFFFFu);
    EXPECT_EQ(file.groups[2].firstSecond, 0u);
    EXPECT_EQ(file.groups[2].latestSecond, 0u);
    // The index is in ascending order although second 10 was recorded after second 50.
    EXPECT_EQ(file.index, (std::vector<uint32_t>{10, 50}));
}

TEST(LocalRecordWriter, MalformedVideoIsNotWritten) {
    ScratchFolder folder;
    CPlayRecordLOCWriter writer(folder.Wide(), L"Cam");
    TestFrame t = Frame(3, 100, 0, 8);
    // The first byte states the length of the media header. The frame has 28 bytes, 20 of header
    // and 8 of payload: 0 and 9 are too short, 28 leaves no payload and 255 runs past the end.
    for (uint8_t h : {uint8_t(0), uint8_t(9), uint8_t(t.bytes.size()), uint8_t(255)}) {
        t.bytes[0] = h;
        EXPECT_EQ(writer.InputData(t.frame), 0) << int(h);
    }
    t.frame.size = 0;
    EXPECT_EQ(writer.InputData(t.frame), 0);
    t.frame.data = nullptr;
    t.frame.size = 30;
    EXPECT_EQ(writer.InputData(t.frame), 0);
    // The file still holds its 96-byte header and nothing else, so no refused frame left a partial
    // record.
    EXPECT_EQ(std::filesystem::file_size(writer.GetFilePath()), 96u);
}

TEST(LocalRecordWriter, FileNames) {
    struct Case {
        const wchar_t* camera;
        const char* prefix;
    };
    // Separators and characters that file names cannot hold are dropped, while dots stay:
    // "../../etc/passwd" becomes "....etcpasswd". Names with nothing usable left fall back to one
    // that begins with "Camera".
    const Case cases[] = {
        {L"Front door", "Front door-ZMTK-"},
        {L"../../etc/passwd", "....etcpasswd-ZMTK-"},
        {L"a\\b:c*d?e\"f<g>h|i", "abcdefghi-ZMTK-"},
        {L"..", "Camera"},
        {L".", "Camera"},
        {L"", "Camera"},
        {L"/", "Camera"},
    };
    ScratchFolder folder;
    for (const Case& c : cases) {
        std::filesystem::path path;
        {
            CPlayRecordLOCWriter writer(folder.Wide(), c.camera);
            path = writer.GetFilePath();
        }
        // The file must sit directly in the given folder, whatever separators the camera name
        // contained.
        EXPECT_EQ(path.parent_path(), folder.path()) << path;
        EXPECT_EQ(path.filename().string().rfind(c.prefix, 0), 0u) << path;
        EXPECT_TRUE(std::filesystem::is_regular_file(path)) << path;
    }
    // A very long name still makes a file.
    { CPlayRecordLOCWriter writer(folder.Wide(), std::wstring(400, L'\u4E2D')); }
    EXPECT_THROW(CPlayRecordLOCWriter(L"", L"Cam"), std::runtime_error);
    EXPECT_THROW(CPlayRecordLOCWriter(folder.Wide("missing"), L"Cam"), std::runtime_error);
    // Seven cases and the long name make eight files. The four that fall back to "Camera" must
    // therefore get different names, and the two failed constructions leave no file.
    EXPECT_EQ(Files(folder).size(), std::size(cases) + 1);
}

TEST(LocalRecordWriter, SecondsLimitEndsTheFile) {
    ScratchFolder folder;
    CPlayRecordLOCWriter writer(folder.Wide(), L"Cam");
    int result = 1;
    uint32_t second = 0;
    // Each pass records a new second. The loop counts the refused one as well, so with a limit of
    // 3 the seconds 0 and 1 are stored, 2 gives -1 and `second` ends at 3.
    for (; second < CPlayRecordLOCWriter::kMaxSeconds && result == 1; ++second) {
        result = Input(writer, 1, second, 0, 1);
    }
    EXPECT_EQ(result, -1);
    EXPECT_EQ(second, CPlayRecordLOCWriter::kMaxSeconds);
}

TEST(LocalRecordWriter, CutShortKeepsEveryCompleteFrame) {
    ScratchFolder folder;
    const int frames = 12;
    pid_t child = fork();
    ASSERT_NE(child, -1);
    if (child == 0) {
        // The recording program, killed while recording.
        CPlayRecordLOCWriter writer(folder.Wide(), L"Killed");
        for (int i = 0; i < frames; ++i) {
            Input(writer, i % 3 == 0 ? 3 : 1, 100 + uint32_t(i), 0, 100);
        }
        // SIGKILL runs no destructor and flushes no buffer of the process, so only what InputData
        // had already handed to the system survives.
        raise(SIGKILL);
        // Reached only if the signal fails. It keeps the child from running on into the remaining
        // tests, and the parent then sees a normal exit and fails.
        _exit(1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status));
    std::vector<std::filesystem::path> files = Files(folder);
    ASSERT_EQ(files.size(), 1u);
    std::vector<uint8_t> bytes = ReadAll(files[0]);
    ZmtkFile file = ReadZmtk(bytes);
    // The index offset stays at -1 until the file is finished, which is how a reader can tell that
    // the recording was cut off.
    EXPECT_EQ(file.fields[4], 0xFFFFFFFFu);
    EXPECT_FALSE(file.indexComplete);
    ASSERT_EQ(file.frames.size(), size_t(frames));
    for (int i = 0; i < frames; ++i) {
        EXPECT_EQ(file.frames[size_t(i)].seconds, 100u + uint32_t(i));
    }
    // Cut anywhere inside the last frame, the ones before it are all still there.
    const size_t lastStart = file.frames.back().offset;
    // The first cut leaves nothing of the last record, the later ones a growing part of it. Steps
    // of 7 bytes land at varying places in its header and payload, and each time 11 of the 12
    // frames must be found.
    for (size_t cut = lastStart; cut < bytes.size(); cut += 7) {
        std::vector<uint8_t> part(bytes.begin(), bytes.begin() + long(cut));
        EXPECT_EQ(ReadZmtk(part).frames.size(), size_t(frames - 1)) << cut;
    }
}

TEST(LocalRecorder, CamerasFilesAndFolders) {
    ScratchFolder folder;
    // The release function serves as the deleter, so the recorder is freed even when an ASSERT
    // leaves the test early.
    std::unique_ptr<IPlayRecordLOC, bool (*)(IPlayRecordLOC*)> recorder(CreatePlayRecordLOC(),
                                                                        ReleasePlayRecordLOC);
    TestFrame video = Frame(3, 500, 0);
    EXPECT_EQ(std::wstring(recorder->GetRecordPath()), L"");

    // No folder yet: frames are refused.
    EXPECT_TRUE(recorder->StartRecord(1, 7, L"One"));
    // A camera counts as recording once it is started, even while no folder is set and no file
    // exists.
    EXPECT_TRUE(recorder->IsRecording(1));
    EXPECT_FALSE(recorder->InputData(1, &video.frame));

    const std::wstring base = folder.Wide("rec/a");
    EXPECT_FALSE(recorder->SetRecordPath(nullptr));
    EXPECT_FALSE(recorder->SetRecordPath(L"\\"));
    ASSERT_TRUE(recorder->SetRecordPath((base + L"\\").c_str()));
    // Both missing levels, "rec" and "a", are created.
    EXPECT_TRUE(std::filesystem::is_directory(folder.path() / "rec" / "a"));
    const std::wstring stored = recorder->GetRecordPath();
    EXPECT_TRUE(recorder->InputData(1, &video.frame));
    // The same folder with a trailing separator changes nothing: the file goes on.
    EXPECT_TRUE(recorder->SetRecordPath((stored + L"\\").c_str()));
    EXPECT_EQ(std::wstring(recorder->GetRecordPath()), stored);
    TestFrame later = Frame(3, 501, 0);
    EXPECT_TRUE(recorder->InputData(1, &later.frame));
    EXPECT_EQ(Files(folder).size(), 1u);

    // Unknown cameras, another media handle, null frames, types not recorded.
    EXPECT_FALSE(recorder->InputData(2, &video.frame));
    TestFrame other = Frame(3, 502, 0, 16, 8);
    // The frame's media handle must be the one given to StartRecord: this one has 8 where the
    // camera has 7.
    EXPECT_FALSE(recorder->InputData(1, &other.frame));
    EXPECT_FALSE(recorder->InputData(1, nullptr));
    TestFrame unknown = Frame(9, 502, 0);
    EXPECT_FALSE(recorder->InputData(1, &unknown.frame));
    // A camera that is already recording cannot be switched to another handle by starting it
    // again.
    EXPECT_FALSE(recorder->StartRecord(1, 8, L"One"));
    EXPECT_FALSE(recorder->SetCameraName(2, L"Two"));

    // A restart with the same handle ends the file even with the same name; a rename does too.
    EXPECT_TRUE(recorder->StartRecord(1, 7, L"One"));
    TestFrame f3 = Frame(3, 503, 0);
    EXPECT_TRUE(recorder->InputData(1, &f3.frame));
    // Setting the name it already has leaves the file open; the change to "Renamed" makes the next
    // frame open a new one.
    EXPECT_TRUE(recorder->SetCameraName(1, L"One"));
    EXPECT_TRUE(recorder->SetCameraName(1, L"Renamed"));
    TestFrame f4 = Frame(3, 504, 0);
    EXPECT_TRUE(recorder->InputData(1, &f4.frame));
    // A frame out of order ends the file; the next frame opens the next one.
    TestFrame back = Frame(3, 400, 0);
    // The recorder answers true here, although the writer itself answers -1 to a frame that goes
    // back in time.
    EXPECT_TRUE(recorder->InputData(1, &back.frame));
    TestFrame f5 = Frame(3, 505, 0);
    EXPECT_TRUE(recorder->InputData(1, &f5.frame));

    // Another folder ends the current files.
    ASSERT_TRUE(recorder->SetRecordPath(folder.Wide("rec/b").c_str()));
    // A null name is allowed and leads to the "Camera" fallback.
    EXPECT_TRUE(recorder->StartRecord(2, 9, nullptr));
    TestFrame f6 = Frame(3, 506, 0);
    TestFrame f7 = Frame(1, 506, 0, 16, 9);
    // Camera 1 goes on in the new folder with its handle and its current name, without being
    // started again.
    EXPECT_TRUE(recorder->InputData(1, &f6.frame));
    EXPECT_TRUE(recorder->InputData(2, &f7.frame));
    recorder->StopRecord(2);
    EXPECT_FALSE(recorder->IsRecording(2));
    // Ends the remaining file, so that each one below can be read with its index.
    recorder->StopAllRecords();
    EXPECT_FALSE(recorder->IsRecording(1));

    std::vector<std::filesystem::path> files = Files(folder);
    // Folder a holds two files for "One", split by the restart, and two for "Renamed", split by
    // the frame out of order. Folder b holds one for each camera.
    ASSERT_EQ(files.size(), 6u);
    std::vector<std::string> prefixes;
    for (const auto& file : files) {
        ZmtkFile parsed = ReadZmtk(ReadAll(file));
        EXPECT_TRUE(parsed.indexComplete) << file;  // every file was finished
        EXPECT_FALSE(parsed.frames.empty()) << file;
        prefixes.push_back(file.parent_path().filename().string() + "/" +
                           file.filename().string().substr(0, file.filename().string().find("-ZMTK-")));
    }
    std::sort(prefixes.begin(), prefixes.end());
    // What follows "b/Camera" is taken from the actual entry, so only the start of the fallback
    // name is compared.
    EXPECT_EQ(prefixes, (std::vector<std::string>{
                            "a/One", "a/One", "a/Renamed", "a/Renamed",
                            "b/Camera" + prefixes[4].substr(std::string("b/Camera").size()), "b/Renamed"}));
    IPlayRecordLOC* none = nullptr;
    // Releasing null reports false.
    EXPECT_FALSE(ReleasePlayRecordLOC(none));
}
