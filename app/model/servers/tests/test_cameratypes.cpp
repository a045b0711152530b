// Camera type names from the configuration folder's "CameraType.ini".
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "app/model/servers/CameraTypeMan.h"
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

}  // namespace
