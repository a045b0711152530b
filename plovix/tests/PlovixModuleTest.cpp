/*
 * Checks the control's library from two sides. The fixture loads the built library, keeps its
 * registry in a temporary folder and hands the tests three exported functions; these tests
 * register the class, read the entries back, create the control by its ProgID and ask whether the
 * library may unload. Registration has to come before creation, because the ProgID is looked up in
 * that registry. The other tests work on code linked into the test program itself: they attach a
 * recording sink to a control, and compare the event table, the method table and small layout and
 * number helpers with fixed values.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/codepage.h"
#include "platform/dynlib.h"
#include "platform/registry.h"
#include "plovix/Plovix.h"
#include "plovix/PlovixIds.h"
#include "plovix/tests/EventLog.h"

namespace fs = std::filesystem;

namespace {

// Reads a text value, or the key's default value when name is null. A key that does not open and a
// value that cannot be read give two different markers, so a failed comparison shows which of the
// two happened.
std::wstring ReadText(const std::wstring& path, const wchar_t* name = nullptr) {
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_CLASSES_ROOT, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) {
        return L"<missing>";
    }
    wchar_t text[2048] = {};
    // The query is offered one character less than the zero-filled buffer holds, so the text stays
    // terminated even if the stored value has no terminator of its own.
    DWORD bytes = sizeof(text) - sizeof(wchar_t);
    const LONG status = RegQueryValueExW(key, name, nullptr, nullptr, reinterpret_cast<LPBYTE>(text), &bytes);
    RegCloseKey(key);
    return status == ERROR_SUCCESS ? text : L"<no value>";
}

// A key that does not open counts as 0, the same as a key without subkeys; the tests therefore
// compare with counts above 0, which also prove that the key exists.
DWORD SubkeyCount(const std::wstring& path) {
    HKEY key = nullptr;
    DWORD count = 0;
    if (RegOpenKeyExW(HKEY_CLASSES_ROOT, path.c_str(), 0, KEY_READ, &key) == ERROR_SUCCESS) {
        RegQueryInfoKeyW(key, nullptr, nullptr, nullptr, &count, nullptr, nullptr, nullptr, nullptr, nullptr,
                         nullptr, nullptr);
        RegCloseKey(key);
    }
    return count;
}

class PlovixLibrary : public ::testing::Test {
protected:
    void SetUp() override {
        folder_ = fs::temp_directory_path() / ("plovix_test_" + std::to_string(::getpid()));
        // Clears what an earlier process with the same id may have left, since the tests count
        // subkeys exactly.
        fs::remove_all(folder_);
        zplat::SetRegistryFolder(folder_.string());
        // The path is compared letter for letter with the InprocServer32 entry later, so links and
        // relative parts are resolved first.
        path_ = zplat::Utf8ToWide(fs::canonical(PLOVIX_LIBRARY).string());
        library_ = LoadLibraryW(path_.c_str());
        ASSERT_NE(library_, nullptr);
        register_ = zplat::ProcAddress<HRESULT (*)()>(library_, "DllRegisterServer");
        unregister_ = zplat::ProcAddress<HRESULT (*)()>(library_, "DllUnregisterServer");
        canUnloadNow_ = zplat::ProcAddress<HRESULT (*)()>(library_, "DllCanUnloadNow");
        // A failed assertion here skips the test body, which calls the three pointers without
        // checking them; TearDown still runs.
        ASSERT_TRUE(register_ && unregister_ && canUnloadNow_);
    }
    void TearDown() override {
        // Lets COM give up a library it loaded for CoCreateInstance before the fixture drops its
        // own handle.
        CoFreeUnusedLibraries();
        FreeLibrary(library_);
        zplat::SetRegistryFolder("");
        fs::remove_all(folder_);
    }

    fs::path folder_;
    std::wstring path_;
    HMODULE library_ = nullptr;
    HRESULT (*register_)() = nullptr;
    HRESULT (*unregister_)() = nullptr;
    HRESULT (*canUnloadNow_)() = nullptr;
};

TEST_F(PlovixLibrary, RegistrationWritesOneSetAndUnregistrationKeepsClsid) {
    ASSERT_EQ(register_(), S_OK);
    // The second registration must succeed over the first and leave one set of entries, which the
    // counts below check.
    ASSERT_EQ(register_(), S_OK);
    const std::wstring clsid = zcom::GuidText(plovix::CLSID_Plovix);
    const std::wstring classKey = L"CLSID\\" + clsid;
    EXPECT_EQ(ReadText(L"Vexolt.Plovix.1"), L"Plovix Class");
    EXPECT_EQ(ReadText(L"Vexolt.Plovix.1\\CLSID"), clsid);
    EXPECT_EQ(ReadText(L"Vexolt.Plovix\\CLSID"), clsid);
    EXPECT_EQ(ReadText(L"Vexolt.Plovix\\CurVer"), L"Vexolt.Plovix.1");
    EXPECT_EQ(ReadText(classKey), L"Plovix Class");
    EXPECT_EQ(ReadText(classKey + L"\\ProgID"), L"Vexolt.Plovix.1");
    EXPECT_EQ(ReadText(classKey + L"\\VersionIndependentProgID"), L"Vexolt.Plovix");
    EXPECT_EQ(ReadText(classKey + L"\\InprocServer32"), path_);
    EXPECT_EQ(ReadText(classKey + L"\\InprocServer32", L"ThreadingModel"), L"Apartment");
    EXPECT_EQ(ReadText(classKey + L"\\ToolboxBitmap32"), path_ + L", 101");
    EXPECT_EQ(ReadText(classKey + L"\\MiscStatus"), L"0");
    EXPECT_EQ(ReadText(classKey + L"\\MiscStatus\\1"), L"131473");
    EXPECT_EQ(ReadText(classKey + L"\\TypeLib"), zcom::GuidText(plovix::LIBID_PlovixLib));
    EXPECT_EQ(ReadText(classKey + L"\\Version"), L"1.0");
    // Seven of the ten subkeys are read by name above; the count also notices one that is missing
    // or left over among the rest.
    EXPECT_EQ(SubkeyCount(classKey), 10u);
    EXPECT_EQ(SubkeyCount(L"CLSID"), 1u);
    EXPECT_EQ(ReadText(L"TypeLib\\" + zcom::GuidText(plovix::LIBID_PlovixLib) + L"\\1.0"),
              L"Plovix 1.0 Type Library");

    ASSERT_EQ(unregister_(), S_OK);
    for (const std::wstring& gone : {std::wstring(L"Vexolt.Plovix.1"), std::wstring(L"Vexolt.Plovix"),
                                     classKey, L"TypeLib\\" + zcom::GuidText(plovix::LIBID_PlovixLib),
                                     L"Interface\\" + zcom::GuidText(plovix::IID_IPlovix)}) {
        EXPECT_EQ(ReadText(gone), L"<missing>") << zplat::WideToUtf8(gone);
    }
    // The CLSID key is the parent of all registered classes, so unregistering may remove the
    // control's own key below it but not the parent.
    HKEY key = nullptr;
    ASSERT_EQ(RegOpenKeyExW(HKEY_CLASSES_ROOT, L"CLSID", 0, KEY_READ, &key), ERROR_SUCCESS);
    RegCloseKey(key);
}

TEST_F(PlovixLibrary, CreatedByProgIdAndHeldWhileAlive) {
    ASSERT_EQ(register_(), S_OK);
    CLSID clsid{};
    ASSERT_EQ(CLSIDFromProgID(plovix::kProgId, &clsid), S_OK);
    IDispatch* control = nullptr;
    ASSERT_EQ(CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IDispatch,
                               reinterpret_cast<void**>(&control)),
              S_OK);
    // The living control keeps the library in use; after the Release below the same question is
    // answered with S_OK.
    EXPECT_EQ(canUnloadNow_(), S_FALSE);
    DISPID id = 0;
    LPOLESTR names[] = {const_cast<LPOLESTR>(L"GetVersion")};
    ASSERT_EQ(control->GetIDsOfNames(IID_NULL, names, 1, LOCALE_USER_DEFAULT, &id), S_OK);
    EXPECT_EQ(id, 1);
    DISPPARAMS none{nullptr, nullptr, 0, 0};
    VARIANT result;
    VariantInit(&result);
    // GetVersion returns a value, so Invoke without a place for the result is refused; the same
    // call with a VARIANT succeeds.
    EXPECT_EQ(
        control->Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_METHOD, &none, nullptr, nullptr, nullptr),
        E_POINTER);
    ASSERT_EQ(
        control->Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_METHOD, &none, &result, nullptr, nullptr),
        S_OK);
    ASSERT_EQ(result.vt, VT_BSTR);
    EXPECT_GT(SysStringLen(result.bstrVal), 0u);
    VariantClear(&result);
    control->Release();
    EXPECT_EQ(canUnloadNow_(), S_OK);
}

TEST(PlovixEvents, FireReachesSinksWithArgumentsLastFirst) {
    IDispatch* control = nullptr;
    ASSERT_EQ(zcom::CreateObject<plovix::CPlovix>(plovix::Module(), IID_IDispatch,
                                                  reinterpret_cast<void**>(&control)),
              S_OK);
    auto* plovixObject = static_cast<plovix::CPlovix*>(control);
    // With no sink attached there is nobody to answer, and the event returns 0.
    EXPECT_EQ(plovixObject->Events().Fire_EventReady(), 0);

    IConnectionPointContainer* container = nullptr;
    ASSERT_EQ(control->QueryInterface(IID_IConnectionPointContainer, reinterpret_cast<void**>(&container)),
              S_OK);
    IConnectionPoint* point = nullptr;
    ASSERT_EQ(container->FindConnectionPoint(plovix::DIID__IPlovixEvents, &point), S_OK);
    container->Release();
    // The sink lives on the stack and is attached by address, so Unadvise has to come before the
    // end of the test.
    plovix_test::EventLog sink;
    DWORD cookie = 0;
    ASSERT_EQ(point->Advise(&sink, &cookie), S_OK);

    auto& events = plovixObject->Events();
    EXPECT_EQ(events.Fire_EventServerState(7, 5), -7);
    events.Fire_EventCameraQuality(9, 1, 2, 3);
    events.Fire_EventGroupRename(4, L"yard");
    // Passed by reference: the log records the 0 it held at the call, and the sink's answer
    // changes it to 1.
    LONG handled = 0;
    events.Fire_EventVideoLButtonDblClk(9, 10, 20, &handled);
    EXPECT_EQ(handled, 1);
    // Each line is the event's id followed by its arguments in the order DISPPARAMS holds them,
    // last first: Fire_EventServerState(7, 5) is event 5 and becomes "5 5 7".
    EXPECT_EQ(sink.lines,
              (std::vector<std::wstring>{L"5 5 7", L"15 s3 s2 s1 9", L"9 yard 4", L"28 &0 20 10 9"}));
    EXPECT_EQ(point->Unadvise(cookie), S_OK);
    point->Release();
    control->Release();
}

TEST(PlovixEvents, TableHoldsTheFortyThreeEvents) {
    const auto& members = plovix::EventTable().Members();
    ASSERT_EQ(members.size(), 43u);
    for (size_t i = 0; i < members.size(); ++i) {
        // Ids run from 1 in table order without a gap, so index 40 below is event 41.
        EXPECT_EQ(members[i].id, static_cast<DISPID>(i + 1));
        EXPECT_EQ(std::wstring(members[i].help), L"method " + std::wstring(members[i].name));
    }
    EXPECT_EQ(members[40].args.back(), VT_VARIANT | VT_BYREF);
}

// Ids 76 and 77 were never given out: 160 methods, each id once.
TEST(PlovixMethods, TableHoldsOneHundredSixtyMethodsWithoutTheGap) {
    const auto& members = plovix::CPlovix::Table().Members();
    ASSERT_EQ(members.size(), 160u);
    std::vector<DISPID> expected;
    for (DISPID id = 1; id <= 162; ++id) {
        if (id != 76 && id != 77) {
            expected.push_back(id);
        }
    }
    std::vector<DISPID> ids;
    for (const auto& member : members) {
        ids.push_back(member.id);
        EXPECT_EQ(std::wstring(member.help), L"method " + std::wstring(member.name));
    }
    // The table need not be in id order. Comparing the sorted list with the expected one finds a
    // missing id as well as a doubled one.
    std::sort(ids.begin(), ids.end());
    EXPECT_EQ(ids, expected);
}

TEST(PlovixLayout, RulesAndFormatters) {
    // The next layout is the next larger allowed count: 1 and 3 both lead to 4, because 2 and 3
    // are not layouts. After 64 comes 0, and a negative count gives 0 too.
    const std::pair<int, int> next[] = {{0, 1}, {1, 4}, {3, 4}, {8, 9}, {24, 25}, {63, 64}, {64, 0}, {-1, 0}};
    for (auto [count, expected] : next) {
        EXPECT_EQ(plovix::NextLayoutCount(count), expected) << count;
    }
    EXPECT_FALSE(plovix::IsValidLayoutCount(2));
    EXPECT_TRUE(plovix::IsValidLayoutCount(28));
    EXPECT_TRUE(plovix::IsValidGridSide(8));
    EXPECT_FALSE(plovix::IsValidGridSide(9));
    EXPECT_FALSE(plovix::IsValidGridSide(0));
    // The arguments after the value are fill character, least width and base: 255 with '0', 4 and
    // 16 gives "00ff". 4000000000 is above the largest signed 32-bit number and must not turn
    // negative.
    EXPECT_EQ(plovix::IntToText(-42, L'0', 1, 10, 0), L"-42");
    EXPECT_EQ(plovix::NumberToText(4000000000u, L'0', 1, 10, 0), L"4000000000");
    EXPECT_EQ(plovix::LongToText(255, L'0', 4, 16, 0), L"00ff");
}

}  // namespace
