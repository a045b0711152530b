// Start-up of the skin services over a program folder: which language ids survive, which face the
// fonts take, and shutdown leaving every service empty.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QApplication>
#include <cwchar>
#include <filesystem>
#include <fstream>
#include <memory>

#include "app/core/SkinStartup.h"
#include "app/skin/NVRControl.h"
#include "app/skin/NVRFont.h"
#include "app/skin/NVRLanguage.h"

namespace {

namespace fs = std::filesystem;

// Builds a program folder for each test: bin holds the control file, and Lang beside it holds the
// languages. Only the path of bin is handed to the start-up, which has to find Lang from there.
class SkinStartupTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Qt allows one application object per process, so an existing one is used as it is.
        if (!QCoreApplication::instance()) {
            // The final 0 keeps a platform already set in the environment.
            setenv("QT_QPA_PLATFORM", "offscreen", 0);
            // QApplication keeps a reference to argc and uses argv for as long as it lives, so
            // both are static.
            static int argc = 1;
            static char name[] = "core_tests";
            static char* argv[] = {name, nullptr};
            app_ = std::make_unique<QApplication>(argc, argv);
        }
        // The process id keeps test runs at the same time out of each other's folder.
        root_ = fs::temp_directory_path() / ("zelk_startup_" + std::to_string(::getpid()));
        fs::remove_all(root_);
        fs::create_directories(root_ / "bin" / "Optivra-11Cfg");
        fs::create_directories(root_ / "Lang" / "Optivra-11");
        std::ofstream(root_ / "bin" / "Optivra-11Cfg" / "Optivra-11Cfg.xml")
            << "<module id=\"147\"><static id=\"1001\" text=\"IDS_OK\" x=\"1\" y=\"2\" width=\"3\" "
               "height=\"4\"/></module>";
        zelk::GetNVRFont()->SetFaceName(nullptr);
    }
    void TearDown() override {
        // The services are shut down while the folder and the application still exist.
        UninitSkinAndLanguage();
        fs::remove_all(root_);
        app_.reset();
    }
    // Writes the list and one text file per id. WHO holds the id itself, which tells the files
    // apart, and ONLYEN is present only for 1033 and 9.
    void WriteLanguages(std::initializer_list<int> ids) {
        std::ofstream list(root_ / "Lang" / "Optivra-11" / "Language.xml");
        list << "<lan>";
        for (int id : ids) {
            list << "<language id=\"" << id << "\" name=\"L" << id << ".lng\"/>";
            std::ofstream(root_ / "Lang" / "Optivra-11" / ("L" + std::to_string(id) + ".lng"))
                << "\xEF\xBB\xBFWHO == " << id << "\n"
                << (id == 1033 || id == 9 ? "ONLYEN == en\n" : "");
        }
        list << "</lan>";
    }
    std::wstring Folder() const {
        const std::string native = (root_ / "bin").string();
        return std::wstring(native.begin(), native.end());
    }
    static std::wstring Face() {
        LOGFONTW log{};
        CFont* font = zelk::GetNVRFont()->GetFont(4);
        EXPECT_NE(font, nullptr);
        if (font) {
            font->GetLogFont(&log);
        }
        // The face is already copied into log, since font must not be used once all fonts are
        // deleted.
        zelk::GetNVRFont()->GetFont(zelk::kDeleteAllFonts);
        return log.lfFaceName;
    }

    std::unique_ptr<QApplication> app_;
    fs::path root_;
};

TEST_F(SkinStartupTest, LanguageIdsFallBackAndChooseTheFace) {
    // An id also counts as present when the list has only its primary language, the low ten bits:
    // 2052 is 0x804, which gives 4, and 1033 gives 9. A missing current id takes the fallback, as
    // 1041 does with {9}. A missing fallback becomes 0, and in the last case current follows it to
    // 0.
    struct Case {
        std::initializer_list<int> list;
        int ask;
        int fallback;
        int current;
        const wchar_t* face;
    } cases[] = {
        {{9, 4}, 2052, 1033, 2052, L"Times New Roman"},
        {{9}, 1041, 1033, 1033, L"Calibri"},
        {{1033, 0x411}, 1041, 1033, 1041, L"Arial Unicode MS"},
        {{4}, 1033, 0, 0, L"Calibri"},
    };
    for (const Case& c : cases) {
        WriteLanguages(c.list);
        zelk::GetNVRFont()->SetFaceName(nullptr);
        // Both ids go in as requests and come back as the ids that survived.
        int current = c.ask;
        int fallback = 1033;
        InitSkinAndLanguage(Folder(), current, fallback);
        EXPECT_EQ(fallback, c.fallback) << c.ask;
        EXPECT_EQ(current, c.current) << c.ask;
        EXPECT_EQ(Face(), c.face) << c.ask;
        UninitSkinAndLanguage();
    }
}

TEST_F(SkinStartupTest, MissingKeysFallBackAndShutdownEmptiesEverything) {
    WriteLanguages({9, 4});
    int current = 4;
    int fallback = 1033;
    InitSkinAndLanguage(Folder(), current, fallback);
    zelk::INVRLanguage* language = zelk::GetNVRLanguage();
    // WHO is in both files and comes from the current language, 4. ONLYEN is missing there and
    // comes from the fallback's file, and a key in neither gives an empty text.
    EXPECT_EQ(language->GetText(L"WHO"), L"4");
    EXPECT_EQ(language->GetText(L"ONLYEN"), L"en");
    EXPECT_EQ(language->GetText(L"NONE"), L"");
    EXPECT_EQ(zelk::GetNVRControl()->GetTextKey(147, 1001), L"IDS_OK");
    UninitSkinAndLanguage();
    // The pointer fetched before the shutdown still works; only the texts are gone.
    EXPECT_EQ(language->GetText(L"WHO"), L"");
    EXPECT_EQ(zelk::GetNVRControl()->GetTextKey(147, 1001), L"");
}

}  // namespace
