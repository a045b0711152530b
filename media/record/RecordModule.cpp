/*
 * Converts times, frame types, folders and names between the forms the record managers use and
 * those the storage library takes. Times meet in local seconds, with one function for each
 * direction and the TimeValue functions built on them. Conversions that fail answer false or -1
 * and leave their output arguments as they were. Nothing is remembered between calls.
 */
#include <algorithm>

#include "base/PathUtil.h"
#include "base/TextConv.h"
#include "base/TimeUtil.h"
#include "media/record/RecordTypes.h"

namespace RecordMan {

namespace {

// Below the int32_t maximum of 2147483647, so seconds checked against it can be cast without
// turning negative.
constexpr uint32_t kLastSeconds = 2145916800;
// The library keeps a root's first 259 characters.
constexpr size_t kMaxRootChars = 259;

struct CodePair {
    uint32_t frameType;
    int32_t code;
};
// Each type and each code appears once. Both lookups take the first match, so a new pair must keep
// both columns free of duplicates.
constexpr CodePair kFrameCodes[] = {
    {1, 0},  {2, 1},   {3, 2},   {4, 3},   {5, 4},   {6, 8},   {7, 7},   {8, 9},   {17, 5},
    {20, 6}, {22, 28}, {33, 10}, {36, 13}, {38, 18}, {49, 15}, {52, 16}, {54, 38},
};

}  // namespace

bool DateToLocalSeconds(uint32_t date, int hour, int minute, int second, uint32_t& seconds) {
    DateTimeFields fields{};
    // Digits above the eighth are dropped: 120240105 is read as 20240105, giving year 2024, month
    // 1, day 5.
    fields.year = static_cast<int32_t>((date % 100000000) / 10000);
    fields.month = static_cast<int32_t>((date % 10000) / 100);
    fields.day = static_cast<int32_t>(date % 100);
    fields.hour = hour;
    fields.minute = minute;
    fields.second = second;
    // The C library would take years before 1970 (negative seconds) and roll over bad fields.
    if (fields.year < 1970 || fields.month < 1 || fields.month > 12 || fields.day < 1 || fields.day > 31 ||
        hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59)
        return false;
    // For 20240231 the fields pass the checks above, but the seconds read back as 2 March; day 2
    // is not 31, so the date is refused.
    const int32_t local = DateTimeToLocalSeconds(fields);
    DateTimeFields back{};
    // A day the month does not have (31 February) would roll into the next month.
    if (local < 0 || static_cast<uint32_t>(local) > kLastSeconds || !SecondsToDateTime(local, back) ||
        back.day != fields.day)
        return false;
    seconds = static_cast<uint32_t>(local);
    return true;
}

bool LocalSecondsToDate(uint32_t seconds, uint32_t& date, int& hour, int& minute, int& second) {
    DateTimeFields fields{};
    if (seconds > kLastSeconds || !SecondsToDateTime(static_cast<int32_t>(seconds), fields))
        return false;
    // Year 2024, month 1 and day 5 give 20240000 + 100 + 5 = 20240105.
    date = static_cast<uint32_t>(fields.year * 10000 + fields.month * 100 + fields.day);
    hour = fields.hour;
    minute = fields.minute;
    second = fields.second;
    return true;
}

// A seconds field other than 0 wins and the date fields are not compared with it; 0 means not set.
bool TimeValueSeconds(const TimeValue& time, uint32_t& seconds) {
    if (time.seconds != 0) {
        if (time.seconds > kLastSeconds)
            return false;
        seconds = time.seconds;
        return true;
    }
    return DateToLocalSeconds(time.date, time.hour, time.minute, time.second, seconds);
}

// Fills both the seconds and the date fields, so TimeValueSeconds gives the same seconds back.
bool MakeTimeValue(uint32_t seconds, int32_t extra, TimeValue& time) {
    uint32_t date = 0;
    int hour = 0, minute = 0, second = 0;
    if (!LocalSecondsToDate(seconds, date, hour, minute, second))
        return false;
    time.date = date;
    time.hour = static_cast<uint8_t>(hour);
    time.minute = static_cast<uint8_t>(minute);
    time.second = static_cast<uint8_t>(second);
    time.seconds = seconds;
    time.extra = extra;
    return true;
}

// Equal moments count as ordered: from (100, 5) to (100, 5) is true, to (100, 4) is false.
bool IsOrderedRange(uint32_t fromSeconds, int32_t fromExtra, uint32_t toSeconds, int32_t toExtra) {
    return toSeconds > fromSeconds || (toSeconds == fromSeconds && toExtra >= fromExtra);
}

int32_t ToStorageFrameCode(uint32_t frameType) {
    for (const CodePair& pair : kFrameCodes)
        if (pair.frameType == frameType)
            return pair.code;
    // 0 cannot mean failure here, as it is the code of frame type 1.
    return -1;
}

int32_t FromStorageFrameCode(int32_t code) {
    for (const CodePair& pair : kFrameCodes)
        if (pair.code == code)
            return static_cast<int32_t>(pair.frameType);
    return -1;
}

// In the table these codes belong to frame types 2, 3, 5, 7 and 8. The -1 of a failed lookup is
// not among them.
bool IsStorageVideoCode(int32_t code) {
    return code == 1 || code == 2 || code == 4 || code == 7 || code == 9;
}

bool MakeStorageRoot(const std::wstring& folder, std::wstring& root) {
    if (folder.empty())
        return false;
    // A drive or ".\" path becomes the folder it names; one on a missing drive or a network share
    // names none, and never a folder called "D:" below the program.
    const std::string native = NativePathW(folder);
    if (native.empty())
        return false;
    std::wstring path = Utf8ToWide(native);
    // A relative path is placed below the program folder: with /opt/app as that folder, rec
    // becomes /opt/app/rec/.
    if (path[0] != L'/')
        path = GetModuleDirW() + L"/" + path;
    path = RemoveTrailingBackslashW(path) + L"/";
    // The closing slash counts towards the limit, so 258 characters before it still fit and 259 do
    // not.
    if (path.size() > kMaxRootChars)
        return false;
    root = path;
    return true;
}

// The result can be shorter than count, so positions in it need not match those in the array. A
// null array gives no roots.
std::vector<std::wstring> MakeStorageRoots(const wchar_t* const* folders, int count) {
    std::vector<std::wstring> roots;
    for (int i = 0; folders != nullptr && i < count; ++i) {
        std::wstring root;
        if (folders[i] != nullptr && MakeStorageRoot(folders[i], root))
            roots.push_back(root);
    }
    return roots;
}

// Only pointers into the caller's strings are kept, so the vector must stay alive and unchanged as
// long as this object is used.
RootArray::RootArray(const std::vector<std::wstring>& roots) {
    for (const std::wstring& root : roots)
        m_pointers.push_back(root.c_str());
}

void FillNameField(const std::wstring& name, char (&field)[40]) {
    const std::string utf8 = WideToUtf8(name);
    // At most 39 bytes are taken, which leaves room for the closing zero. With 38 ASCII letters
    // and a final "é" the text has 40 bytes; byte 39 is a continuation byte, so the length steps
    // back to 38 and the "é" is left out whole.
    size_t length = std::min<size_t>(utf8.size(), sizeof field - 1);
    // Step back over continuation bytes so that no character is cut in two.
    if (length < utf8.size())
        while (length > 0 && (static_cast<uint8_t>(utf8[length]) & 0xC0) == 0x80)
            --length;
    // Clearing the whole field ends the text with a zero and leaves no old bytes behind it.
    std::fill(std::begin(field), std::end(field), '\0');
    std::copy(utf8.begin(), utf8.begin() + static_cast<long>(length), field);
}

}  // namespace RecordMan
