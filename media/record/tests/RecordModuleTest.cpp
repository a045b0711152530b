/*
 * Checks the helper functions that recording, search and playback share: the counted start of the
 * storage library, conversion between dates and seconds, frame type codes, the fixed-size name
 * field and the folder roots. They are called directly, without a clock or a queue. Two tests
 * touch state of the whole process, the start count and the time zone, and both put it back before
 * they end.
 */
#include <gtest/gtest.h>
#include <stdlib.h>
#include <time.h>

#include <cstring>
#include <string>

#include "base/PathUtil.h"
#include "base/TextConv.h"
#include "media/record/RecordTypes.h"

using namespace RecordMan;

namespace {

// Sets TZ for the life of the object.
class ZoneScope {
public:
    explicit ZoneScope(const char* zone) {
        const char* old = getenv("TZ");
        m_had = old != nullptr;
        // Copied before setenv runs, because the text getenv returned may change or vanish with
        // the variable.
        if (m_had)
            m_old = old;
        setenv("TZ", zone, 1);
        // Makes the C library take over the changed variable; the destructor needs the same call
        // after restoring it.
        tzset();
    }
    ~ZoneScope() {
        if (m_had)
            setenv("TZ", m_old.c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }

private:
    // Tells a variable that was not set from one that was set to nothing, so that the destructor
    // can remove it again.
    bool m_had = false;
    std::string m_old;
};

TEST(RecordModuleTest, CountedStartAndExtraStops) {
    // The count belongs to the process, so this also requires that whatever ran before has stopped
    // as often as it started.
    ASSERT_EQ(StorageCount(), 0);
    InitStorage();
    InitStorage();
    EXPECT_EQ(StorageCount(), 2);
    UninitStorage();
    EXPECT_EQ(StorageCount(), 1);
    UninitStorage();
    EXPECT_EQ(StorageCount(), 0);
    // More stops than starts: each still stops the library and the count stays at 0.
    UninitStorage();
    UninitStorage();
    EXPECT_EQ(StorageCount(), 0);
}

TEST(RecordModuleTest, DatesBecomeLocalSecondsWithoutDaylightSaving) {
    // A zone with a winter offset and a summer offset, so that either of them slipping into the
    // result would show.
    ZoneScope zone("Europe/Berlin");
    // The seconds count the clock reading as it stands, with no zone offset: 15 July 2024 is day
    // 19919 after 1 January 1970, and 19919 * 86400 + 12 * 3600 = 1721044800. 0 is a valid result,
    // for the first moment of 1970, so callers have to go by the return value and not by the
    // seconds.
    struct Case {
        uint32_t date;
        int hour, minute, second;
        bool ok;
        uint32_t seconds;
    } cases[] = {
        {20240715, 12, 0, 0, true, 1721044800},  // a summer date: no daylight hour added
        {20240115, 12, 0, 0, true, 1705320000}, {19700101, 0, 0, 0, true, 0},
        {19691231, 23, 59, 59, false, 0},  // before 1970
        {20240231, 0, 0, 0, false, 0},     // a day February does not have
        {20241301, 0, 0, 0, false, 0},          {20240715, 24, 0, 0, false, 0},
        {20380101, 0, 0, 0, true, 2145916800},  {20380101, 0, 0, 1, false, 0},  // above 2145916800
    };
    for (const Case& c : cases) {
        uint32_t seconds = 0;
        EXPECT_EQ(DateToLocalSeconds(c.date, c.hour, c.minute, c.second, seconds), c.ok) << c.date;
        if (c.ok) {
            EXPECT_EQ(seconds, c.seconds) << c.date;
        }
    }
    uint32_t date = 0;
    int hour = -1, minute = -1, second = -1;
    // 3723 seconds are 1 hour, 2 minutes and 3 seconds, so noon becomes 13:02:03.
    ASSERT_TRUE(LocalSecondsToDate(1721044800 + 3723, date, hour, minute, second));
    EXPECT_EQ(date, 20240715u);
    EXPECT_EQ(hour, 13);
    EXPECT_EQ(minute, 2);
    EXPECT_EQ(second, 3);
    // One second above the highest accepted value; the limit is the same in both directions.
    EXPECT_FALSE(LocalSecondsToDate(2145916801u, date, hour, minute, second));
}

// Seconds other than 0 decide on their own, and no date is needed beside them. With seconds at 0
// the date and time fields are converted. Both ways keep the range limits: 2145916801 and a date
// in 1969 fail.
TEST(RecordModuleTest, TimeValueSecondsRule) {
    TimeValue given;
    given.seconds = 1000;
    uint32_t seconds = 0;
    EXPECT_TRUE(TimeValueSeconds(given, seconds));
    EXPECT_EQ(seconds, 1000u);
    given.seconds = 2145916801u;
    EXPECT_FALSE(TimeValueSeconds(given, seconds));
    TimeValue dated;
    dated.date = 19690101;
    EXPECT_FALSE(TimeValueSeconds(dated, seconds));
    dated.date = 20000101;
    dated.hour = 1;
    EXPECT_TRUE(TimeValueSeconds(dated, seconds));
    // 946684800 for the start of 2000, plus 3600 for the one hour.
    EXPECT_EQ(seconds, 946688400u);
}

TEST(RecordModuleTest, FrameTypeTableIsOneToOne) {
    const uint32_t types[] = {1, 2, 3, 4, 5, 6, 7, 8, 17, 20, 22, 33, 36, 38, 49, 52, 54};
    for (uint32_t type : types) {
        const int32_t code = ToStorageFrameCode(type);
        ASSERT_GE(code, 0) << type;
        // The way back proves that the codes are distinct: if two types shared one, it could
        // return just one of them and the other would fail here.
        EXPECT_EQ(FromStorageFrameCode(code), static_cast<int32_t>(type));
    }
    for (uint32_t refused : {0u, 9u, 16u, 255u})
        EXPECT_EQ(ToStorageFrameCode(refused), -1) << refused;
    // The way back has gaps as well: a code that no type uses gives -1, which callers must check
    // before using it as a type.
    EXPECT_EQ(FromStorageFrameCode(11), -1);
    EXPECT_TRUE(IsStorageVideoCode(ToStorageFrameCode(3)));
    EXPECT_FALSE(IsStorageVideoCode(ToStorageFrameCode(1)));
}

TEST(RecordModuleTest, NameFieldCutsOnACharacterBoundary) {
    // 39 bytes of text and the closing zero. A cut must not leave part of a UTF-8 character
    // behind.
    char field[40];
    // 20 two-byte characters: 40 bytes, cut to 19 whole characters (38 bytes).
    FillNameField(std::wstring(20, L'\u00e9'), field);
    EXPECT_EQ(std::strlen(field), 38u);
    // The second byte of the last character, so the 19th is whole.
    EXPECT_EQ(field[37], '\xa9');
    // 60 one-byte characters: 39 bytes.
    FillNameField(std::wstring(60, L'x'), field);
    EXPECT_EQ(std::strlen(field), 39u);
    // 15 three-byte characters (45 bytes): 13 whole ones.
    FillNameField(std::wstring(15, L'\u4e2d'), field);
    EXPECT_EQ(std::strlen(field), 39u);
    // The leading one-byte character shifts the rest: 1 + 12 * 3 = 37, and a 13th character would
    // need 40 bytes where 39 fit.
    FillNameField(L"x" + std::wstring(15, L'\u4e2d'), field);
    EXPECT_EQ(std::strlen(field), 37u);
}

TEST(RecordModuleTest, RootsEndWithOneSeparatorAndStayWithinWhatTheLibraryKeeps) {
    std::wstring root;
    ASSERT_TRUE(MakeStorageRoot(L"/tmp/a\\", root));
    EXPECT_EQ(root, L"/tmp/a/");
    ASSERT_TRUE(MakeStorageRoot(L"/tmp/b", root));
    EXPECT_EQ(root, L"/tmp/b/");
    // A relative folder is made absolute. What goes in front depends on where the test runs, so
    // just the start and the end are compared.
    ASSERT_TRUE(MakeStorageRoot(L"rel", root));
    EXPECT_EQ(root.front(), L'/');
    EXPECT_EQ(root.substr(root.size() - 5), L"/rel/");
    EXPECT_FALSE(MakeStorageRoot(L"", root));
    EXPECT_FALSE(MakeStorageRoot(L"Z:\\Optivra\\Record", root));  // no such drive
    EXPECT_FALSE(MakeStorageRoot(L"\\\\server\\share", root));
    ASSERT_TRUE(MakeStorageRoot(L"C:\\Optivra\\Record", root));
    // The drive is replaced by the folder it maps to on this system, and the backslashes become
    // slashes.
    EXPECT_EQ(root, Utf8ToWide(NativePathW(L"C:")) + L"/Optivra/Record/");
    EXPECT_TRUE(MakeStorageRoot(L"/" + std::wstring(257, L'x'), root));   // 259 with the separator
    EXPECT_FALSE(MakeStorageRoot(L"/" + std::wstring(258, L'x'), root));  // would be cut
}

}  // namespace
