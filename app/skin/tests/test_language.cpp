/*
 * Checks language files, the list that maps ids to them, the manager that looks texts up, the
 * stored language id, and the path and resolution helpers. Inputs are written byte for byte, since
 * the first bytes of a language file decide how the rest is read. The manager tests depend on call
 * order: the folder and list are set first, then the languages are loaded, and lookups go to the
 * current language before the fallback.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <map>

#include "SkinTestFiles.h"
#include "app/skin/LangIDFile.h"
#include "app/skin/LanguageManager.h"
#include "app/skin/NVRPath.h"
#include "base/TextConv.h"

using zelk::ReadLanguageFile;

namespace {

std::map<std::wstring, std::wstring> ReadBytes(const SkinTempDir& dir, const std::string& bytes) {
    dir.Write("t.lng", bytes);
    std::map<std::wstring, std::wstring> table;
    // Reading counts as successful even when the file yields no entry, as the two-byte case shows.
    EXPECT_TRUE(ReadLanguageFile(dir.Native("t.lng"), table));
    return table;
}

// The UTF-8 byte order mark; a file without it or the UTF-16 one is read in the ANSI code page.
const std::string kBom = "\xEF\xBB\xBF";

TEST(LanguageFile, LineRules) {
    SkinTempDir dir;
    // A line is split at its first "==" and both sides are trimmed, but a side made of white space
    // alone stays, so "B ==\r\n" gives "\r" and a two-blank key survives. UTF-8 lines end at a
    // line feed, while ANSI ones need a carriage return as well, so two lines with bare line feeds
    // become one value. In the UTF-16 case the pair D83D DE00 joins into the single character
    // U+1F600.
    struct Case {
        const char* name;
        std::string bytes;
        std::map<std::wstring, std::wstring> want;
    } cases[] = {
        {"blanks", kBom + "IDS_OK == OK\n", {{L"IDS_OK", L"OK"}}},
        {"no blanks", kBom + "IDS_OK==OK\n", {{L"IDS_OK", L"OK"}}},
        {"== twice", kBom + "A == b == c\n", {{L"A", L"b == c"}}},
        {"// first", kBom + "// A == b\nB == c // note\n", {{L"B", L"c"}}},
        {"no ==, empty, blank", kBom + "A b\n\n   \n", {}},
        {"two-blank key", kBom + "  == t\n== e\n", {{L"  ", L"t"}, {L"", L"e"}}},
        {"first wins", kBom + "A == 1\nA == 2\n", {{L"A", L"1"}}},
        {"utf8 crlf", kBom + "A == 1\r\nB ==\r\n", {{L"A", L"1"}, {L"B", L"\r"}}},
        {"ansi lf only", "A == 1\nB == 2\n", {{L"A", L"1\nB == 2"}}},
        {"ansi crlf", "A == 1\r\nB == 2\r\n", {{L"A", L"1"}, {L"B", L"2"}}},
        {"fe ff is ansi",
         std::string("\xFE\xFF", 2) + "A == 1\r\n",
         {{AcpToWide(std::string("\xFE\xFF", 2) + "A"), L"1"}}},
        {"no final newline", kBom + "A == 1\nB == 2", {{L"A", L"1"}, {L"B", L"2"}}},
        {"utf16",
         std::string("\xFF\xFE"
                     "A\0=\0=\0\x3D\xD8\x00\xDE\r\0\n\0",
                     16),
         {{L"A", L"\U0001F600"}}},
        {"too short", "AB", {}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ReadBytes(dir, c.bytes), c.want) << c.name;
    }
}

TEST(LanguageFile, LongFileAcrossChunks) {
    SkinTempDir dir;
    std::string bytes = kBom;
    // The lines add up to about 27 KB and vary in length, so a line cut at a read boundary would
    // show as a missing or damaged entry.
    for (int i = 0; i < 2000; ++i) {
        bytes += 'K' + std::to_string(i) + " == v" + std::to_string(i) + '\n';
    }
    const auto table = ReadBytes(dir, bytes);
    ASSERT_EQ(table.size(), 2000u);
    EXPECT_EQ(table.at(L"K1999"), L"v1999");
    EXPECT_EQ(table.at(L"K777"), L"v777");
}

// A language folder with a list and one file per listed id.
void WriteLanguages(const SkinTempDir& dir, std::initializer_list<std::pair<int, const char*>> entries) {
    std::string list = "<lan>";
    for (const auto& [id, text] : entries) {
        const std::string name = 'L' + std::to_string(id) + ".lng";
        list += "<language id=\"" + std::to_string(id) + "\" name=\"" + name + "\"/>";
        // The mark is added here, so callers pass plain UTF-8 lines ending in a line feed.
        dir.Write(name, kBom + text);
    }
    dir.Write("Language.xml", list + "</lan>");
}

TEST(LanguageManager, PrimaryFallbackAndExactEntries) {
    SkinTempDir dir;
    WriteLanguages(dir, {{4, "K == zh\nONLYCUR == c\n"}, {1033, "K == en\nONLYFB == f\n"}});
    zelk::language_manager manager;
    manager.SetLanguagePath(dir.Wide(), L"Language.xml");
    EXPECT_TRUE(manager.SetFallbackLanguage(1033));
    // The list has no 2052, but its low ten bits, the primary language, are 2052 - 2048 = 4, and
    // that entry is used.
    EXPECT_TRUE(manager.SetLanguage(2052));
    EXPECT_EQ(manager.GetText(L"K"), L"zh");
    // A key absent from the current table is looked up in the fallback one; absent from both, it
    // gives an empty text.
    EXPECT_EQ(manager.GetText(L"ONLYFB"), L"f");
    EXPECT_EQ(manager.GetText(L"NONE"), L"");
    // 1041 has the primary language 17, and neither number is listed.
    EXPECT_FALSE(manager.SetLanguage(1041));
    // The failed load keeps what the table held.
    EXPECT_EQ(manager.GetText(L"ONLYCUR"), L"c");

    // The same path keeps the tables; another one (even unreadable) empties them.
    manager.SetLanguagePath(dir.Wide(), L"Language.xml");
    EXPECT_EQ(manager.GetText(L"ONLYFB"), L"f");
    manager.SetLanguagePath(dir.Wide(), L"Missing.xml");
    EXPECT_EQ(manager.GetText(L"ONLYFB"), L"");
    // The new list cannot be read, so an id that loaded before no longer has a file.
    EXPECT_FALSE(manager.SetLanguage(1033));
}

TEST(LanguageManager, ExactEntryBeforePrimaryAndNoReload) {
    SkinTempDir dir;
    // Both the full id and its primary language are listed; the full id must win whatever the
    // order of entries.
    WriteLanguages(dir, {{2052, "K == exact\n"}, {4, "K == primary\n"}});
    zelk::language_manager manager;
    manager.SetLanguagePath(dir.Wide(), L"Language.xml");
    ASSERT_TRUE(manager.SetLanguage(2052));
    EXPECT_EQ(manager.GetText(L"K"), L"exact");
    // The file changes on disk so that a reread would show. Setting the current language again
    // succeeds and keeps the loaded text.
    dir.Write("L2052.lng", kBom + "K == changed\n");
    EXPECT_TRUE(manager.SetLanguage(2052));
    EXPECT_EQ(manager.GetText(L"K"), L"exact");
}

TEST(LanguageManager, ListNamesOutsideTheFolderAreRefused) {
    SkinTempDir dir;
    dir.Write("sub/Language.xml",
              "<LAN><language id=\"9\" name=\"../evil.lng\"/><language id=\"9\" name=\"ok.lng\"/>"
              "<language ID=\"0\" name=\"zero.lng\"/></LAN>");
    zelk::language_config list(dir.Wide("sub/Language.xml"));
    // The first entry for 9 leaves the folder and is passed over, so the next one with that id
    // counts. The id 0 is not accepted at all.
    EXPECT_EQ(list.GetLanguageFile(9), L"ok.lng");
    EXPECT_EQ(list.GetLanguageFile(0), L"");
}

TEST(LanguageManager, ListNestedTooDeeplyIsUnreadable) {
    SkinTempDir dir;
    std::string deep = "<lan><language id=\"9\" name=\"ok.lng\"/>";
    // Deep enough to exhaust the stack of a recursive parser, so the refusal has to come before
    // parsing or the test would crash.
    for (int i = 0; i < 60000; ++i) {
        deep += "<lan>";
    }
    dir.Write("Language.xml", deep);
    zelk::language_config list(dir.Wide("Language.xml"));
    EXPECT_EQ(list.GetLanguageFile(9), L"");
}

TEST(LangIDFile, ReadRules) {
    SkinTempDir dir;
    // The marker may follow other bytes, and blanks may stand before the digits. A file holding
    // the marker alone fails, while the same with one byte in front passes with 0. A number too
    // large for 32 bits saturates.
    struct Case {
        std::string bytes;
        bool ok;
        uint32_t id;
    } cases[] = {
        {"LANGID=2052", true, 2052},
        {"LANGID=", false, 0},
        {"xLANGID=", true, 0},
        {"LANGID=  77\r\n", true, 77},
        {"ID=2052", false, 0},
        {"xxLANGID=2052", true, 2052},
        {"LANGID=99999999999", true, 4294967295u},
    };
    for (const Case& c : cases) {
        dir.Write("LangID.ini", c.bytes);
        // Preset to a value no case expects, so an id left unwritten cannot pass for a 0 that was
        // read.
        uint32_t id = 12345;
        EXPECT_EQ(LoadLangIDW(dir.Wide("LangID.ini").c_str(), &id), c.ok) << c.bytes;
        if (c.ok) {
            EXPECT_EQ(id, c.id) << c.bytes;
        }
    }
    uint32_t id = 0;
    EXPECT_FALSE(LoadLangIDW(dir.Wide("missing.ini").c_str(), &id));
    // A null path and a null result pointer are refused, not followed.
    EXPECT_FALSE(LoadLangIDW(nullptr, &id));
    EXPECT_FALSE(LoadLangIDA(dir.Native("LangID.ini").c_str(), nullptr));
}

TEST(LangIDFile, WritesExactlyTheMarkerAndId) {
    SkinTempDir dir;
    ASSERT_TRUE(SaveLangIDW(dir.Wide("LangID.ini").c_str(), 1033));
    // No line end and no byte order mark, and saving again replaces the whole content.
    EXPECT_EQ(dir.Read("LangID.ini"), "LANGID=1033");
    ASSERT_TRUE(SaveLangIDA(dir.Native("LangID.ini").c_str(), 4294967295u));
    EXPECT_EQ(dir.Read("LangID.ini"), "LANGID=4294967295");
    // A folder that does not exist: no file, and false.
    EXPECT_FALSE(SaveLangIDW(dir.Wide("no/such/LangID.ini").c_str(), 9));
}

TEST(NVRPath, SplitAndMakeAbsolute) {
    // Windows paths are split on any platform; the root is the drive letter without its colon.
    zelk::CNVRPath win(L"C:\\Apps\\Cam\\prog.exe");
    EXPECT_EQ(win.GetRootPath(), L"C");
    EXPECT_EQ(win.GetExeDir(), L"C:\\Apps\\Cam");
    EXPECT_EQ(win.GetExeName(), L"prog.exe");
    zelk::CNVRPath path(L"/opt/cam/bin/Optivra");
    EXPECT_EQ(path.GetRootPath(), L"");
    EXPECT_EQ(path.GetExeDir(), L"/opt/cam/bin");
    EXPECT_EQ(path.GetExeName(), L"Optivra");
    // A drive, a network share and a leading slash count as absolute and come back unchanged.
    EXPECT_EQ(path.MakeAbsolute(L"D:\\Skin"), L"D:\\Skin");
    EXPECT_EQ(path.MakeAbsolute(L"\\\\host\\share\\dir"), L"\\\\host\\share\\dir");
    EXPECT_EQ(path.MakeAbsolute(L"/etc/x"), L"/etc/x");
    EXPECT_EQ(path.MakeAbsolute(L"Skin"), L"/opt/cam/bin/Skin");
    // An empty path gives the program folder with a separator at the end.
    EXPECT_EQ(path.MakeAbsolute(L""), L"/opt/cam/bin/");
    // A colon marks a drive just behind a single first letter, so "ab:c" is a relative name, and
    // the colon inside "/opt/a:b" gives no root either.
    EXPECT_EQ(path.MakeAbsolute(L"ab:c"), L"/opt/cam/bin/ab:c");
    EXPECT_EQ(zelk::CNVRPath(L"/opt/a:b/prog").GetRootPath(), L"");
    zelk::CNVRPath bare(L"prog");
    EXPECT_EQ(bare.GetExeDir(), L"");
    EXPECT_FALSE(zelk::GetNVRPath()->GetExeDir().empty());
}

TEST(Resolution, Factors) {
    zelk::CResolution r;
    EXPECT_EQ(r.GetScaleX(), 1.0);
    // There is no design size to divide by yet, and a zero one is refused next, so both factors
    // stay 1.
    EXPECT_FALSE(r.SetActualSize(1280, 1024));
    EXPECT_FALSE(r.SetDesignSize(0, 768));
    EXPECT_EQ(r.GetScaleY(), 1.0);
    EXPECT_TRUE(r.SetDesignSize(1024, 768));
    // The design size can be set once; the factors below still use 1024 x 768, with 1280 / 1024 =
    // 1.25.
    EXPECT_FALSE(r.SetDesignSize(800, 600));
    EXPECT_TRUE(r.SetActualSize(1280, 1024));
    EXPECT_DOUBLE_EQ(r.GetScaleX(), 1.25);
    EXPECT_DOUBLE_EQ(r.GetScaleY(), 1024.0 / 768.0);
}

}  // namespace
