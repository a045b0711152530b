// Camera type names from the configuration folder's "CameraType.ini".
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "app/core/LangID.h"
#include "app/model/servers/CameraTypeMan.h"
#include "app/model/servers/ServerConfigMan.h"
#include "base/PathUtil.h"
#include "base/TextConv.h"

namespace {

namespace fs = std::filesystem;

struct TypeCase {
    const char* file;
    int type;
    const wchar_t* name;
};

class CameraTypes : public ::testing::TestWithParam<TypeCase> {};

TEST_P(CameraTypes, Lookup) {
    const fs::path folder = fs::temp_directory_path() / ("cameratypes_" + std::to_string(::getpid()));
    fs::create_directories(folder / "Optivra-11Cfg");
    std::ofstream(folder / "Optivra-11Cfg" / "CameraType.ini", std::ios::binary) << GetParam().file;
    CCameraTypeMan types(Utf8ToWide(folder.string()));
    EXPECT_EQ(types.GetCameraTypeName(GetParam().type), GetParam().name) << GetParam().file;
    fs::remove_all(folder);
}

INSTANTIATE_TEST_SUITE_P(
    File, CameraTypes,
    ::testing::Values(TypeCase{"1A==Dome camera\r\n", 0x1A, L"Dome camera"},
                      TypeCase{"1a==Dome\n1A==Box\n", 0x1A, L"Dome"},  // same key: the first wins
                      TypeCase{"1AZ==Dome", 0x1A, L"Dome"}, TypeCase{"1A == Dome\n", 0x1A, L" Dome"},
                      TypeCase{"5==a==b\n", 5, L"a==b"}, TypeCase{"==Dome\n1A=\n1A==\n", 0x1A, L""},
                      TypeCase{"0==Zero\nXYZ==Name\n", 0, L""},
                      TypeCase{"\xEF\xBB\xBF"
                               "1A==Dome\n2B==Box\n",
                               0x1A, L""},
                      TypeCase{"\xEF\xBB\xBF"
                               "1A==Dome\n2B==Box\n",
                               0x2B, L"Box"},
                      TypeCase{"", 0x1A, L""}));

// The program folder's own table names both code families, so every camera of a family has a model.
TEST(ProgramFiles, TheCameraTypeTableNamesTheCodeFamilies) {
    CCameraTypeMan types;
    EXPECT_FALSE(types.GetCameraTypeName(static_cast<int>(0x80000000u)).empty());
    EXPECT_FALSE(types.GetCameraTypeName(0x40000000).empty());
}

// Both server lists are found in their own folders, through their language lists, and are empty.
TEST(ProgramFiles, TheServerListsAreFoundBesideTheProgram) {
    int savedCurrent = 0, savedFallback = 0;
    CorrectLanguageIDs([&](int& current, int& fallback) {
        savedCurrent = current;
        savedFallback = fallback;
        current = 2052;  // a language without a list of its own falls back to English
        fallback = 1033;
    });
    const std::wstring program = GetModuleDirW();
    EXPECT_EQ(ChooseConfigListPath(program, L"/./DServer", L"DServer.xml", L"/../DServer.ini"),
              program + L"/./DServer/DServer_1033.ini");
    EXPECT_EQ(ChooseConfigListPath(program, L"/./ImageServer", L"ImageServer.xml", L"/../ImageServer.ini"),
              program + L"/./ImageServer/ImageServer_1033.ini");
    EXPECT_EQ(CServerConfigMan().GetServerConfigCount(), 0);
    EXPECT_EQ(CImageServerConfigMan().GetImageServerConfigCount(), 0);
    CorrectLanguageIDs([&](int& current, int& fallback) {
        current = savedCurrent;
        fallback = savedFallback;
    });
}

}  // namespace
