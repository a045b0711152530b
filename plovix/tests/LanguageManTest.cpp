/*
 * Covers the control's texts from resource file to caption: a language id picks a resource, the
 * parser turns its UTF-16 lines into a map from id to text, and CLanguageMan looks texts up there
 * and falls back to English. Server state texts read the shared manager, so their test sets its
 * language first. Splitting delimited fields is tested apart from all this.
 */
#include <gtest/gtest.h>

#include <QFile>

#include "platform/codepage.h"
#include "plovix/ControlUtil.h"
#include "plovix/LanguageMan.h"
#include "plovix/ServerKernelMan.h"

namespace plovix {
namespace {

TEST(LanguageMan, ChoosesTheResourceByPrimaryLanguage) {
    struct Case {
        uint16_t language;
        int resource;
    };
    // The low ten bits of an id are its primary language: 1036 is 0x040C, French 0x0C. Chinese
    // (0x04) also needs the rest, as 2052 takes 301 but 1028 and 3076 take 302. German 1031 shares
    // 303 with English.
    for (const Case& c :
         {Case{1028, 302}, Case{2052, 301}, Case{3076, 302}, Case{1031, 303}, Case{1033, 303},
          Case{1036, 304}, Case{1041, 305}, Case{3082, 306}, Case{1044, 307}, Case{1042, 319}}) {
        EXPECT_EQ(LanguageResourceId(c.language), c.resource) << c.language;
    }
}

TEST(LanguageMan, FallsBackToEnglishAndFillsInNumbers) {
    CLanguageMan languages;
    EXPECT_EQ(languages.GetLanguage(), 9);
    EXPECT_EQ(languages.GetText(IDS_SERVER_LOCKED), L"Server user is locked");
    // The number fills the text's placeholder; a text without one, as on the next line, comes back
    // unchanged.
    EXPECT_EQ(languages.GetTextWithNumber(IDS_CAMERA_BUFFING, 35), L"buffering[35]...");
    EXPECT_EQ(languages.GetTextWithNumber(IDS_OK, 35), L"ok");
    EXPECT_EQ(languages.GetText(10010), L"");
    EXPECT_EQ(languages.GetText(IDS_CHANNELTYPE_ONE), L"Channel %1 ");
    EXPECT_EQ(languages.GetText(IDS_DIGITALZOOM), L"digital zoom\t");
    EXPECT_EQ(languages.GetText(IDS_PRESET_ALWAYSSCAN), L"Always Auto Patrol");

    languages.SetLanguage(1036);  // French lacks the locked-user text
    EXPECT_EQ(languages.GetText(IDS_SERVER_LOCKED), L"Server user is locked");
    // The fallback works text by text: French still supplies those it has.
    EXPECT_EQ(languages.GetText(IDS_SERVER_CONNED), L"connexion réussie");
    languages.SetLanguage(2052);
    EXPECT_EQ(languages.GetText(IDS_OK), L"确定");
    languages.SetLanguage(1028);
    EXPECT_EQ(languages.GetText(IDS_SAVE), L"儲存");
    languages.SetLanguage(1042);
    EXPECT_EQ(languages.GetText(IDS_SERVER_LOCKED), L"서버 사용자가 잠겼습니다");
    languages.SetLanguage(3082);  // Spanish names OK twice: the first text stays
    EXPECT_EQ(languages.GetText(IDS_OK), L"aceptar");
    EXPECT_EQ(languages.GetText(IDS_PRESET_RESET), L"Reset");
    languages.SetLanguage(1041);
    EXPECT_EQ(languages.GetText(IDS_SAVE), L"保存");
    languages.SetLanguage(1044);
    EXPECT_EQ(languages.GetText(IDS_SAVE), L"lagre");
    languages.SetLanguage(1031);  // German: the English texts
    EXPECT_EQ(languages.GetText(IDS_SAVE), L"save");
}

std::string Resource(const std::wstring& text) {
    return zplat::WideToUtf16Le(L"\xFEFF" + text);
}

TEST(LanguageMan, ResourcesHoldTheirLanguagesKeys) {
    struct Case {
        int resource;
        size_t keys;
    };
    // The counts are of distinct known keys, since a repeated key fills one map entry.
    for (const Case& c : {Case{301, 80}, Case{302, 80}, Case{303, 80}, Case{304, 56}, Case{305, 55},
                          Case{306, 54}, Case{307, 54}, Case{319, 80}}) {
        QFile file(QString(":/plovix/LANGUAGE/%1.txt").arg(c.resource));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << c.resource;
        const QByteArray data = file.readAll();
        ASSERT_TRUE(data.startsWith("\xFF\xFE")) << c.resource;
        EXPECT_NE(data.indexOf(QByteArray("\r\0\n\0", 4)), -1) << c.resource;
        // The size is passed because UTF-16 text is full of zero bytes, at which a plain C string
        // would end.
        EXPECT_EQ(ParseLanguageTexts(std::string(data.constData(), static_cast<size_t>(data.size()))).size(),
                  c.keys)
            << c.resource;
    }
}

TEST(LanguageMan, ReadsKeysAndTextsLineByLine) {
    // Two of these lines count. The run of tabs and spaces after a key is skipped, but spaces
    // after the text stay. The second IDS_OK loses to the first, IDS_CANCEL has no separator,
    // IDS_UNKNOWN is no known key, and ids_save fails on case.
    const std::map<uint32_t, std::wstring> texts =
        ParseLanguageTexts(Resource(L"IDS_OK\t \tfine  \r\n\r\nIDS_OK second\r\nIDS_CANCEL\r\nIDS_UNKNOWN "
                                    L"x\r\nids_save y\r\nIDS_EXIT   "));
    ASSERT_EQ(texts.size(), 2u);
    EXPECT_EQ(texts.at(IDS_OK), L"fine  ");
    EXPECT_EQ(texts.at(IDS_EXIT), L"");
    // The literal is split because A is a hex digit and would be read as part of \xFE.
    EXPECT_TRUE(ParseLanguageTexts("\xFF\xFE"
                                   "A")
                    .empty());
    // An odd last byte is no code unit.
    EXPECT_EQ(ParseLanguageTexts(Resource(L"IDS_OK go") + "x").at(IDS_OK), L"go");
}

TEST(ServerListTexts, FollowStateAndCameraList) {
    GetLanguageMan()->SetLanguage(1033);
    EXPECT_EQ(ServerStateText(5, false), L"server getting camera list");
    EXPECT_EQ(ServerStateText(5, true), L"server login success");
    EXPECT_EQ(ServerStateText(0xFF02, false), L"server parse fail");
    for (int state : {6, 8, 9, 12, -1}) {
        EXPECT_EQ(ServerStateText(state, false), L"") << state;
    }
}

TEST(ControlUtil, DelimitedFields) {
    std::wstring field;
    EXPECT_TRUE(GetDelimitedField(L"a||b||c", 0, L"||", field));
    EXPECT_EQ(field, L"a");
    EXPECT_TRUE(GetDelimitedField(L"a||b||c", 2, L"||", field));
    EXPECT_EQ(field, L"c");
    EXPECT_FALSE(GetDelimitedField(L"a||b||c", 3, L"||", field));
    EXPECT_FALSE(GetDelimitedField(L"a||b", 0, L"", field));
    // Two delimiters in a row enclose an empty field, which is found, unlike index 3 above, which
    // is past the end.
    EXPECT_TRUE(GetDelimitedField(L"a||||c", 1, L"||", field));
    EXPECT_EQ(field, L"");
}

}  // namespace
}  // namespace plovix
