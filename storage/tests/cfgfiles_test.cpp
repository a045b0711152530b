/*
 * Checks the small binary configuration files kept in camera and day folders, and the marker file
 * named after a camera. Each test works in its own temporary folder, writes through the store's
 * classes or by hand, then compares raw bytes at fixed offsets or reads the files back through a
 * new object. Multi-byte numbers are little-endian. The offsets depend on one another, so a change
 * to a field's width moves the later ones in the same test.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "storage/cfgfiles.h"
#include "storage/tests/storetest.h"

using namespace Storvex;
using storvex_test::ReadAll;
using storvex_test::TempDir;
using storvex_test::U32;

namespace {

// The length byte is passed in rather than computed from the name, so a test can build an entry
// whose length disagrees with the bytes that follow. A well-formed one counts the closing zero: 8
// for "Unknown".
std::vector<uint8_t> NameEntry(const std::string& stamp, uint8_t lengthByte, const std::string& name) {
    std::vector<uint8_t> out(stamp.begin(), stamp.end());
    out.push_back(lengthByte);
    out.insert(out.end(), name.begin(), name.end());
    out.push_back(0);
    return out;
}

// The stream is a temporary, so it is flushed and closed at the end of its statement and the file
// is complete when this returns.
void WriteFile(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), long(bytes.size()));
}

TEST(CameraCfg, SavedLayoutReadsBackIndependently) {
    TempDir dir;
    std::wstring root = dir.Root();
    std::string folder = dir.Path() + "/XBRQ0000002a/";
    // The folder name carries the camera number as eight lowercase hex digits: 0x2a gives
    // 0000002a.
    std::filesystem::create_directories(folder);
    {
        // The inner block destroys this parser before the files are read, so the checks below see
        // what it has left on disk.
        CCameraCfgParser cfg(root, 0x2a);
        EXPECT_FALSE(cfg.IsValid());
        cfg.SetTotals(123456789012ULL, 77);
        cfg.AddName("202401011230", "Gate");
        cfg.AddName("202401011231", "Gate");  // same as the last: nothing
        cfg.AddName("202402020000", "Front door with a name longer than thirty-nine");
    }
    std::vector<uint8_t> data = ReadAll(folder + "dvr_xbrq.data.cfg");
    ASSERT_EQ(data.size(), 14u);
    EXPECT_EQ(data[0], 'L');
    // The high half is widened before the shift, since shifting a 32-bit value by 32 is undefined.
    // Here it is 28, and 28 * 2^32 + 3197704724 gives 123456789012.
    EXPECT_EQ(U32(data, 1) | uint64_t(U32(data, 5)) << 32, 123456789012ULL);
    EXPECT_EQ(data[9], 'T');
    EXPECT_EQ(U32(data, 10), 77u);

    std::vector<uint8_t> names = ReadAll(folder + "dvr_xbrq.name.cfg");
    ASSERT_GE(names.size(), 3u);
    EXPECT_EQ(names[0], 'N');
    EXPECT_EQ(names[1] | names[2] << 8, 2);
    EXPECT_EQ(std::string(names.begin() + 3, names.begin() + 15), "202401011230");
    EXPECT_EQ(names[15], 5);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&names[16])), "Gate");
    // The second entry starts at 21: 3 header bytes, then 12 of stamp, 1 of length and 5 for
    // "Gate" with its zero. Its length byte follows its own 12-byte stamp.
    EXPECT_EQ(names[21 + 12], 40);  // 39 characters kept plus the zero byte

    std::vector<uint8_t> combined = ReadAll(folder + "dvr_xbrq.cfg");
    ASSERT_GE(combined.size(), 17u);
    EXPECT_EQ(combined[0], 'L');
    EXPECT_EQ(combined[9], 'T');
    EXPECT_EQ(combined[14], 'N');
    // The combined file is the 14 bytes of totals followed by the whole name file; the 'N' at 14
    // was compared above, so both ranges start just after it.
    EXPECT_EQ(std::vector<uint8_t>(combined.begin() + 15, combined.end()),
              std::vector<uint8_t>(names.begin() + 1, names.end()));

    CCameraCfgParser reread(root, 0x2a);
    EXPECT_TRUE(reread.IsValid());
    EXPECT_EQ(reread.FileCount(), 77u);
    std::string stamp, name;
    ASSERT_TRUE(reread.GetName(1, stamp, name));
    EXPECT_EQ(name, "Front door with a name longer than thir");
    // Three names were added but the repeated "Gate" took no entry, so index 1 is the last.
    EXPECT_FALSE(reread.GetName(2, stamp, name));
}

TEST(CameraCfg, InterruptedFilesAndOddEntries) {
    TempDir dir;
    std::string folder = dir.Path() + "/XBRQ00000001/";
    // 'Z' stands where the saved layout has 'L', which is enough to make the totals invalid
    // although the size and the 'T' are right.
    std::vector<uint8_t> data = {'Z', 1, 0, 0, 0, 0, 0, 0, 0, 'T', 1, 0, 0, 0};
    WriteFile(folder + "dvr_xbrq.data.cfg", data);
    std::vector<uint8_t> names = {'N', 3, 0};
    // The header counts three entries, but "Unknown" and the empty name are dropped on reading.
    // The third claims 200 bytes while only 71 follow, and still yields a name cut to 39
    // characters.
    for (auto entry : {NameEntry("202401010000", 8, "Unknown"), NameEntry("202401010001", 1, ""),
                       NameEntry("202401010002", 200, std::string(70, 'x'))}) {
        names.insert(names.end(), entry.begin(), entry.end());
    }
    WriteFile(folder + "dvr_xbrq.name.cfg", names);
    CCameraCfgParser cfg(dir.Root(), 1);
    EXPECT_FALSE(cfg.TotalsValid());
    ASSERT_EQ(cfg.NameCount(), 1u);
    std::string stamp, name;
    cfg.GetName(0, stamp, name);
    EXPECT_EQ(name, std::string(39, 'x'));
}

TEST(DayCfg, TwoFilesOfOneHourShareAnEntry) {
    TempDir dir;
    std::wstring root = dir.Root();
    std::filesystem::create_directories(dir.Path() + "/XBRQ00000003/20240101");
    {
        CDumpHelperDayCfg helper;
        helper.SetDay(3, root, 20240101);
        helper.LoadHour(2024010112);
        helper.AddFile(0x01, 1000);
        helper.AddFile(0x04, 500);
        helper.LoadHour(2024010113);
        helper.AddFile(0, 0);  // nothing to record
    }
    std::vector<uint8_t> b = ReadAll(dir.Path() + "/XBRQ00000003/20240101/dvr_xbrq_d.cfg");
    // The header takes 12 bytes ('L', an 8-byte field, 'N' and a 2-byte count) and each hour 17.
    // One entry in all shows that hour 13, given only zeros, was not stored.
    ASSERT_EQ(b.size(), 12u + 17u);
    EXPECT_EQ(b[0], 'L');
    EXPECT_EQ(b[9], 'N');
    EXPECT_EQ(b[10] | b[11] << 8, 1);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&b[12])), "2024010112");
    EXPECT_EQ(b[22], 0);
    EXPECT_EQ(U32(b, 24), 1500u);
    // Sizes of one hour are added up while the flags are combined with OR: 0x01 and 0x04 give
    // 0x05, and 0x10 later makes it 0x15.
    EXPECT_EQ(b[28], 0x05);
    // A later writer of the same hour continues from the stored totals.
    CDumpHelperDayCfg again;
    again.SetDay(3, root, 20240101);
    again.LoadHour(2024010112);
    // This helper is still alive when the parser reads the folder, so the new totals must reach
    // the disk without waiting for its destruction.
    again.AddFile(0x10, 1);
    CDayCfgParser parser(Utf8ToWide(dir.Path() + "/XBRQ00000003/20240101"));
    uint32_t total = 0;
    uint8_t mask = 0;
    ASSERT_TRUE(parser.Find("2024010112", total, mask));
    EXPECT_EQ(total, 1501u);
    EXPECT_EQ(mask, 0x15);
}

TEST(CameraName, MarkerFollowsTheNameAndStaysInsideTheFolder) {
    TempDir dir;
    std::wstring root = dir.Root();
    std::string folder = dir.Path() + "/XBRQ00000007/";
    EXPECT_FALSE(UpdateCameraName(root, 7, "Unknown"));
    EXPECT_FALSE(UpdateCameraName(root, 7, ""));
    ASSERT_TRUE(UpdateCameraName(root, 7, "Yard"));
    EXPECT_TRUE(std::filesystem::exists(folder + "Yard"));
    ASSERT_TRUE(UpdateCameraName(root, 7, "../../escape"));
    EXPECT_FALSE(std::filesystem::exists(folder + "Yard"));
    // Slashes become underscores while the dots stay, so the name can no longer climb out of the
    // folder.
    EXPECT_TRUE(std::filesystem::exists(folder + ".._.._escape"));
    EXPECT_FALSE(std::filesystem::exists(dir.Path() + "/../escape"));
    // A name that matches a configuration file or a non-empty file never touches it.
    std::ofstream(folder + "notes") << "keep me";
    ASSERT_TRUE(UpdateCameraName(root, 7, "notes"));
    ASSERT_TRUE(UpdateCameraName(root, 7, "dvr_xbrq.cfg"));
    EXPECT_EQ(ReadAll(folder + "notes").size(), 7u);
    // Totals, 'N' and an empty count take 17 bytes, so a larger file still holds names and was not
    // replaced by an empty marker.
    EXPECT_GT(ReadAll(folder + "dvr_xbrq.cfg").size(), 17u);
    ASSERT_TRUE(UpdateCameraName(root, 7, "Porch"));
    EXPECT_EQ(ReadAll(folder + "notes").size(), 7u);
    CCameraCfgParser cfg(root, 7);
    // One entry for each accepted change: Yard, ../../escape, notes, dvr_xbrq.cfg and Porch. The
    // two refused names left none.
    EXPECT_EQ(cfg.NameCount(), 5u);
    // The same name again changes nothing.
    ASSERT_TRUE(UpdateCameraName(root, 7, "Porch"));
    CCameraCfgParser same(root, 7);
    EXPECT_EQ(same.NameCount(), 5u);
}

// A camera name that the store could take for one of its own entries names the marker with a suffix,
// so that the camera folder's day folders and configuration files keep their names free.
TEST(CameraName, ANameOfAStoreEntrysFormTakesTheMarkerSuffix) {
    // Digit runs matter by exact length: 8 or 10 digits alone take the suffix, while 9 digits, or
    // 8 with a trailing space, are kept as they are. The name ".." gives an empty marker name.
    const struct {
        const char* name;
        const wchar_t* marker;
    } cases[] = {
        {"Lobby", L"Lobby"},
        {"20240102 ", L"20240102 "},
        {"202401021", L"202401021"},
        {"a/b\\c", L"a_b_c"},
        {"..", L""},
        {"20240102", L"20240102 (camera)"},
        {"2024010212", L"2024010212 (camera)"},
        {"202401021200.bin", L"202401021200.bin (camera)"},
        {"20240102120017.bin", L"20240102120017.bin (camera)"},
        {"20240102120000_.bin", L"20240102120000_.bin (camera)"},
        {"XBRQ0000002a", L"XBRQ0000002a (camera)"},
        {"dvr_xbrq.name.cfg", L"dvr_xbrq.name.cfg (camera)"},
        {"dvr_xbrq_d.cfg", L"dvr_xbrq_d.cfg (camera)"},
        {"dvr_xbrq.cfg.new", L"dvr_xbrq.cfg.new (camera)"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(MarkerFileName(c.name), c.marker) << c.name;
    }
}

}  // namespace
