/*
 * Checks the text functions against two small language files written to a temporary folder, then
 * checks the build's own English file and picture resources. The fixture writes and loads its
 * files before each of its tests; since nearly every key has its own name as text, a result shows
 * which key was chosen. Tests of number formats and skin lookups need no language files and run
 * without the fixture. Manager answers come from the textfake maps. The language id and the
 * resource folder are shared by the whole process, so tests that change them set them back at the
 * end.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <QImage>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>
#include <set>

#include "TextFakes.h"
#include "app/skin/LanguageManager.h"
#include "app/skin/NVRControl.h"
#include "app/skin/NVRLanguage.h"
#include "app/text/LangKeys.h"
#include "app/text/LangText.h"
#include "app/text/SkinLookup.h"
#include "app/text/StateText.h"
#include "base/TextConv.h"
#include "platform/ui/dialog.h"

namespace {

namespace fs = std::filesystem;

// Languages for the text functions: the fallback (9) names every key by itself plus a few test
// texts; the current language (4) has only its own texts.
class TextTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id keeps test runs going on at the same time out of each other's folder.
        // Tests within one run reuse the name, as TearDown removes the folder.
        folder_ = fs::temp_directory_path() / ("zelk_text_" + std::to_string(::getpid()));
        fs::create_directories(folder_);
        // The stream is a temporary and closes at the end of the statement, so the file is
        // complete before it is read below.
        std::ofstream(folder_ / "Language.xml")
            << "<lan><language id=\"9\" name=\"en.lng\"/><language id=\"4\" name=\"zh.lng\"/></lan>";
        std::ofstream en(folder_ / "en.lng", std::ios::binary);
        // The UTF-8 byte order mark. The reader has to skip it, or the first key of the file would
        // not be found; in the second file that key is PLAIN.
        en << "\xEF\xBB\xBF";
        for (const std::wstring* key : kLangKeys) {
            const std::string name(key->begin(), key->end());
            // Left out of the loop because it gets a text with a placeholder below, which the
            // buffer state checks need.
            if (name != "IDS_BUFFERSTATE") {
                en << name << " == " << name << "\n";
            }
        }
        // Each text serves one case: a repeated placeholder, reversed order, neighbours, all five,
        // and none. PLAIN is also in the current language, while ONLYFB is in the fallback alone.
        en << "IDS_BUFFERSTATE == Buffer %1\nTWICE == %1 of %1\nSWAP == %2 and %1\nPAIR == %1 %2\nFIVE == "
              "%5%4%3%2%1\nPLAIN == no placeholder\nONLYFB == fallback\n";
        // Closed by hand because the stream is still in scope when the language service reads the
        // file, and buffered text could otherwise be missing.
        en.close();
        std::ofstream(folder_ / "zh.lng", std::ios::binary) << "\xEF\xBB\xBFPLAIN == current\n";
        const std::string native = folder_.string();
        zelk::INVRLanguage* language = zelk::GetNVRLanguage();
        // The path comes first, since both ids below are those listed in this Language.xml.
        language->SetLanguagePath(std::wstring(native.begin(), native.end()), L"Language.xml");
        ASSERT_TRUE(language->SetFallbackLanguage(9));
        ASSERT_TRUE(language->SetLanguage(4));
    }
    void TearDown() override {
        // The language service lives on after the test, so it is given an empty path before the
        // folder it was using disappears.
        zelk::GetNVRLanguage()->SetLanguagePath(L"", L"");
        fs::remove_all(folder_);
    }
    fs::path folder_;
};

TEST(LangKeys, EveryKeyIsItsOwnNameAndDistinct) {
    std::set<std::wstring> seen;
    for (const std::wstring* key : kLangKeys) {
        // rfind from position 0 can match only at the start, which makes this a prefix check.
        EXPECT_EQ(key->rfind(L"IDS_", 0), 0u);
        seen.insert(*key);
    }
    // The set drops duplicates, so a repeated key lowers the count. Adding or removing a key means
    // changing this number, and the checks of the first and last key if an end moves.
    EXPECT_EQ(seen.size(), 626u);
    EXPECT_EQ(IDS_SERVERSTATE_SUBLOGOUT, L"IDS_SERVERSTATE_SUBLOGOUT");
    EXPECT_EQ(*kLangKeys[0], L"IDS_PROJECTNAME");
    EXPECT_EQ(*kLangKeys[kLangKeyCount - 1], L"IDS_RENAMEGROUP");
}

TEST_F(TextTest, LookupAndPlaceholders) {
    EXPECT_EQ(GetLangText(L""), L"");
    // Present in both languages, and the current one wins; the next check falls back because the
    // current language lacks the key.
    EXPECT_EQ(GetLangText(L"PLAIN"), L"current");
    EXPECT_EQ(GetLangText(L"ONLYFB"), L"fallback");
    EXPECT_EQ(GetLangText(L"NONE"), L"");
    // Only the first "%1" is filled, so the second stays visible.
    EXPECT_EQ(FormatLangText1(L"TWICE", L"A"), L"A of %1");
    EXPECT_EQ(FormatLangText2(L"SWAP", L"A", L"B"), L"B and A");
    // Arguments are filled in turn from "%1". The text first becomes "%2 %2", and then the "%2"
    // that came from the argument takes the X. Filling from "%2" down would give "%2 X" instead.
    EXPECT_EQ(FormatLangText2(L"PAIR", L"%2", L"X"), L"X %2");
    EXPECT_EQ(FormatLangText5(L"FIVE", L"1", L"2", L"3", L"4", L"5"), L"54321");
    // A text without a placeholder is returned as it is and the number is dropped.
    EXPECT_EQ(FormatLangTextNum1(L"PLAIN", 7), L"current");
    EXPECT_EQ(FormatLangTextNum2(L"PAIR", 1, 4294967295u), L"1 4294967295");
    EXPECT_EQ(FormatLangText1(L"NONE", L"A"), L"");
    // A text is never a format: "%s" and "%n" stay as they are.
    EXPECT_EQ(ReplaceTextArg1(L"%s %n %1", L"x"), L"%s %n x");
    // A negative percentage gives no text. From 0 up the number has at least two digits and stops
    // at 100, so 250 shows 100%. The percent sign is added by the code, as the text holds just
    // "%1".
    EXPECT_EQ(GetBufferStateText(-1), L"");
    EXPECT_EQ(GetBufferStateText(0), L"Buffer 00%");
    EXPECT_EQ(GetBufferStateText(5), L"Buffer 05%");
    EXPECT_EQ(GetBufferStateText(250), L"Buffer 100%");
    EXPECT_EQ(FormatFpsText(2500), L"25.0 IDS_FPS");
}

// The adaptive form shows two decimals below 10, one below 100 and none from 100 up. Digits are
// cut, so 9.999 stays "9.99" and does not become "10.0". Negative values and NaN give 0, and 1e12
// is held at the largest 32-bit number.
TEST(NumberText, Formatters) {
    struct Case {
        std::wstring got;
        const wchar_t* want;
    } cases[] = {
        {FormatSignedNumberW(5, 2, L'0', 10), L"05"},
        {FormatSignedNumberW(100, 2, L'0', 10), L"100"},
        {FormatIntegerText(12.99), L"12"},
        {FormatIntegerText(-3), L"0"},
        {FormatIntegerText(std::nan("")), L"0"},
        {FormatIntegerText(1e12), L"4294967295"},
        {FormatFixed1Text(12.34), L"12.3"},
        {FormatFixed2Text(3.05), L"3.05"},
        {FormatFixed2Text(9.999), L"9.99"},
        {FormatAdaptiveNumberText(5), L"5.00"},
        {FormatAdaptiveNumberText(9.999), L"9.99"},
        {FormatAdaptiveNumberText(10), L"10.0"},
        {FormatAdaptiveNumberText(12.345), L"12.3"},
        {FormatAdaptiveNumberText(99.99), L"99.9"},
        {FormatAdaptiveNumberText(100), L"100"},
        {FormatAdaptiveNumberText(1023.9), L"1023"},
        {FormatHundredthsText(512), L"5.12"},
        {FormatHundredthsText(2500), L"25.0"},
        {FormatPercentText(1234), L"12.34%"},
        {FormatPercentText(5), L"0.05%"},
        {FormatByteRateText(0), L"0.00 Byte/S"},
        {FormatByteRateText(51200), L"512 Byte/S"},
        {FormatByteRateText(102400), L"1.00 KB/S"},
        {FormatByteRateText(153600), L"1.50 KB/S"},
        {FormatByteRateText(104857600), L"1.00 MB/S"},
        {FormatDataSizeText({0, 0}), L"0.00 Byte"},
        {FormatDataSizeText({0, 1023}), L"1023 Byte"},
        {FormatDataSizeText({0, 1024}), L"1.00 KB"},
        {FormatDataSizeText({0, 1048576}), L"1.00 MB"},
        {FormatDataSizeText({1, 0}), L"1.00 GB"},
        {FormatDataSizeText({1, 536870912}), L"1.50 GB"},
        {FormatDataSizeText({2048, 0}), L"2.00 TB"},
        {FormatPackedVersionText(0x00000201), L"1.2"},
        {FormatPackedVersionText(0x10030201), L"1.2.3"},
        {FormatPackedVersionText(0x25030201), L"1.2.3.5"},
        {FormatPackedVersionText(0x30030201), L"1.2"},
        {FormatVersion3Text(0x00030201), L"1.2.3"},
        {GetFrameRateText(8), L"10/8"},
        {GetFrameRateText(10), L"10/8"},
        {GetFrameRateText(9), L"9"},
        {GetFrameRateText(25), L"30/25"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.got, c.want);
    }
}

TEST_F(TextTest, StateMappers) {
    // The rows favour the edges of the tables: last entries, codes just past a range such as
    // 0xFF03, and gaps such as play source 7. An unlisted code gives the fallback key's name where
    // the function has one and an empty text where it has none.
    struct Case {
        std::wstring got;
        const wchar_t* want;
    } cases[] = {
        {GetServerStateText(8), L"IDS_SMSCHECKFAILED"},
        {GetServerStateText(12), L"IDS_SERVERSTATE_CAMERALISTFAIL"},
        {GetServerStateText(0xFF03), L"IDS_SERVERSTATE_NONE"},
        {GetServerStateText(0xFF000004), L"IDS_SERVERSTATE_SUBLOGOUT"},
        {GetServerTypeText(4), L"IDS_SERVERTYPE_DS"},
        {GetServerTypeText(3), L"IDS_SERVERTYPE_UNKNOWN"},
        {GetCameraStateText(0xFF000002), L"IDS_CAMERASTATE_DOWNSTART"},
        {GetMediaStateText(0xFF000007), L"IDS_MEDIASTATE_NONE"},
        {GetMediaStateText(0xFF00000A), L"IDS_MEDIASTATE_PBDOWNFORBID"},
        {GetPBStateText(3), L"IDS_PBSTATE_FINISH"},
        {GetPBStateText(1), L""},
        {GetDownModeText(true), L"IDS_MODE_DOWN"},
        {GetDownTypeText(3), L""},
        {GetPlaySpeedText(3), L""},
        {GetPlaySpeedText(0x20), L""},
        {GetPlaySpeedText(0x30), L"IDS_SPEED_SLOW1T16"},
        {GetPlaySourceDownText(3), L""},
        {GetPlaySourceDownText(7), L""},
        {GetPlaySourceSIPText(8), L"IDS_PLAYSOURCE_SIPPBNSERVERBK"},
        {GetPlaySourceText(5), L"IDS_PLAYSOURCE_PBSDCARD"},
        {GetLayoutText(2), L""},
        {GetLayoutText(64), L"IDS_LAYOUT64"},
        {GetConnTypeText(9), L"IDS_CONNTYPE_UNKNOW"},
        {GetUpdateImageResultText(1), L"IDS_UPDATEIMAGE_ERROR"},
        {GetUpdateImageResultText(8), L"IDS_UPDATEIMAGE_UPDATEFAILED"},
        {GetDialogTitleText(3), L"IDS_TITLE_AUTOLOGIN"},
        {GetDialogTitleText(10), L""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.got, c.want);
    }
    // The kinds test both ends and the mask: 0 lies below the names, 15 just above them, and 0x10B
    // must lose its upper byte to give 11. The fake tree does not look at camera number 5.
    textfake::resolutionKinds = {{0, 0}, {1, 0x10B}, {2, 15}};
    EXPECT_EQ(GetResolutionText(5, 0), L"IDS_RESOLUTION_UNKONWN");
    EXPECT_EQ(GetResolutionText(5, 1), L"1080P");
    EXPECT_EQ(GetResolutionText(5, 2), L"IDS_RESOLUTION_UNKONWN");
}

TEST_F(TextTest, CameraModels) {
    // Names are stored under the code without its extra parts. 0x40300005 finds its name under
    // 0x40000005 and the 3 comes back as the suffix in "B-3"; 0x80000077 finds its name under
    // 0x80000000.
    textfake::typeNames = {{0x0000001A, L"Dome"}, {0x40000005, L"B"}, {0x80000000, L"Generic"}};
    // The same flag can act differently by model. Thermal adds a T to 0x40000005 but nothing to
    // 0x0000001A. With 3G and wireless both set, 0x0000001A shows W and 0x80000077 shows (3G).
    // Code 0x4030001C gives "ONVIF" although it has no stored name, and its variant 9 is not
    // shown.
    struct Case {
        uint32_t code;
        uint32_t variant;
        bool g3, wireless, dInt, icr, thermal;
        const wchar_t* want;
        // Rows that do not test the serial leave it out and get this default.
        const wchar_t* serial = L"serial";  // a device kind of class 1
    } cases[] = {
        {0x0000001A, 7, false, false, false, false, false, L"Dome-7"},
        {0x40300005, 0, false, false, false, false, false, L"B-3"},
        {0x4030001C, 9, false, false, false, false, false, L"ONVIF"},
        {0x40000005, 0, false, false, false, false, true, L"BT"},
        {0x0000001A, 0, false, false, false, false, true, L"Dome"},
        {0x0000001A, 0, true, true, false, false, false, L"DomeW"},
        {0x80000077, 0, true, true, false, false, false, L"Generic(3G)"},
        {0x0000001A, 0, false, false, true, true, false, L"Dome-D(ICR)"},
        {0x00000099, 0, false, false, false, false, false, L"IDS_CAMERATYPE_UNKOWN"},
        {0x40000002, 0, false, false, false, false, false, L"IDS_CAMERATYPE_UNKOWN"},
        // A serial of device kind 4 (class 4) marks this model.
        {0x40000002, 0, false, false, false, false, false, L"IDS_CAMERATYPE_UNKOWND",
         L"ABCOEoGHIJKLMNOPQRST"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(GetCameraModelText(c.code, c.variant, c.g3, c.wireless, c.dInt, c.icr, c.thermal, c.serial),
                  c.want)
            << std::hex << c.code;
    }
    // The map is shared by the whole run, so it is emptied for the tests that follow.
    textfake::typeNames.clear();
}

TEST_F(TextTest, HotKeys) {
    EXPECT_EQ(FormatHotKeyText(HotKeyInfo{1, 0x6, 'K'}), L"Ctrl + Shift + K");
    EXPECT_EQ(FormatHotKeyText(HotKeyInfo{1, 0, '7'}), L"7");
    // Covers the three outcomes of GetHotKeyText: id 1 is not set, id 2 is set but not registered,
    // and id 3 is registered.
    textfake::hotKeys = {{2, {HotKeyInfo{2, 0x3, 'A'}, false}}, {3, {HotKeyInfo{3, 0x1, 'B'}, true}}};
    EXPECT_EQ(GetHotKeyText(1), L"");
    EXPECT_EQ(GetHotKeyText(2), L"Ctrl + Alt + A(IDS_REGISTER_ALREADY)");
    EXPECT_EQ(GetHotKeyText(3), L"Alt + B");
    textfake::hotKeys.clear();
}

TEST(SkinLookup, LanguageFontsAndControls) {
    // Windows language ids and the face expected for each: one for Japanese and Korean, one for
    // both Chinese ids, and Calibri for English and German.
    struct Case {
        int lang;
        const wchar_t* face;
    } cases[] = {{0x0411, L"Arial Unicode MS"}, {0x0412, L"Arial Unicode MS"}, {0x0804, L"Times New Roman"},
                 {0x0404, L"Times New Roman"},  {0x0409, L"Calibri"},          {0x0407, L"Calibri"}};
    for (const Case& c : cases) {
        textfake::SetLangID(c.lang);
        HFONT font = CreateLangPointFont(95);
        // Stops the test here when there is no font, because the lines below read from it.
        ASSERT_NE(font, nullptr);
        LOGFONTW log{};
        GetObjectW(font, sizeof(log), &log);
        EXPECT_STREQ(log.lfFaceName, c.face);
        // 95 tenths are 9.5 points, or 12.67 pixels at 96 dots per inch, and the expected height
        // keeps just the 12. A negative height asks for the character height instead of the cell
        // height.
        EXPECT_EQ(log.lfHeight, -12);
        EXPECT_EQ(log.lfWeight, 100);
        DeleteObject(font);
    }
    // Back to the id the test environment set at the start.
    textfake::SetLangID(1033);
    // Nothing loaded: no text, no picture, the empty rectangle.
    EXPECT_EQ(GetControlText(1, 2), L"");
    EXPECT_EQ(GetControlBitmap(1, 2), nullptr);
    const RECT rect = GetControlRect(1, 2);
    EXPECT_EQ(rect.right, -1);
    EXPECT_EQ(GetBitmapSize(nullptr).cx, 0);
}

// The build's own assets: English has every key, with the placeholders the program fills.
TEST(BuildAssets, EnglishTextsAndPictureResources) {
    std::map<std::wstring, std::wstring> english;
    // Read directly into a map and not through the language service, so a fallback language cannot
    // hide a missing key.
    ASSERT_TRUE(zelk::ReadLanguageFile(ZELK_BUILD_BIN "/../Lang/Optivra-11/English.lng", english));
    for (const std::wstring* key : kLangKeys) {
        const auto it = english.find(*key);
        // An assertion and not an expectation, because the next line reads through the iterator.
        // The message names the missing key.
        ASSERT_NE(it, english.end()) << std::string(key->begin(), key->end());
        EXPECT_FALSE(it->second.empty());
    }
    // Each row is one mark that the text must contain; a key that needs two has two rows. A text
    // that has lost its mark would still be formatted without an error, just without its value.
    const std::pair<const std::wstring*, const wchar_t*> placeholders[] = {
        {&IDS_BUFFERSTATE, L"%1"},
        {&IDS_CHANNELTYPE_ALL, L"%1"},
        {&IDS_CHANNELTYPE_ONE, L"%1"},
        {&IDS_PORT_INVALID, L"%2"},
        {&IDS_PORT_INVALID, L"%1"},
        {&IDS_TITLE_ABOUT, L"%1"},
        {&IDS_SCREEN_INDEX, L"%1"},
        {&IDS_BPS_INVALID, L"%2"},
        {&IDS_RESERVEDAY_INVALID, L"%2"},
        {&IDS_PAN_INVALID, L"%2"},
        {&IDS_TILT_INVALID, L"%2"},
        {&IDS_AUTOPAGETTIME_INVALID, L"%2"},
        {&IDS_AUTORECORDTIME_INVALID, L"%2"},
    };
    for (const auto& [key, mark] : placeholders) {
        // The index operator would insert an empty text for an absent key, and the search would
        // then fail as it should.
        EXPECT_NE(english[*key].find(mark), std::wstring::npos) << std::string(key->begin(), key->end());
    }
    EXPECT_EQ(english[IDS_PRESETLAYOUT], L"Preset layout #");

    // Set before the first load, since the picture ids below are looked up in this folder.
    zui::SetResourceFolder(ZELK_BUILD_BIN L"/resources");
    // Resource id, then the expected width and height in pixels. Replacing a picture with one of
    // another size means changing its row.
    const std::tuple<uint16_t, LONG, LONG> sizes[] = {{304, 480, 16}, {306, 162, 18}, {307, 140, 20}};
    for (const auto& [id, width, height] : sizes) {
        HBITMAP bitmap = LoadPictureResource(id);
        ASSERT_NE(bitmap, nullptr) << id;
        EXPECT_EQ(GetBitmapSize(bitmap).cx, width);
        EXPECT_EQ(GetBitmapSize(bitmap).cy, height);
        // The bitmap was detached for the caller, so the test deletes it.
        DeleteObject(bitmap);
    }
    // An id between two that load: an absent picture gives null and not a neighbour's bitmap.
    EXPECT_EQ(LoadPictureResource(305), nullptr);
    zui::SetResourceFolder(L"");
}

}  // namespace
