// The stored servers: one entry per address, port and user, host names first, saved on request.
#include <gtest/gtest.h>

#include "app/model/servers/ServerSettingMan.h"
#include "app/model/settings/tests/SettingsFixture.h"

namespace servers_test {
namespace {

// The three flags land in first, second and third, which the tests read back through the getters
// for flags A, B and C. The password is fixed at "pw", which a later test relies on to set an
// unchanged one.
ServerLoginInfo Login(const wchar_t* host, uint16_t port, const wchar_t* user, bool a = false, bool b = false,
                      bool c = false) {
    ServerLoginInfo login;
    login.server = host;
    login.port = port;
    login.user = user;
    login.password = L"pw";
    login.first = a;
    login.second = b;
    login.third = c;
    return login;
}

class ServerSettingTest : public settings_test::SettingsTest {
protected:
    // Follows the manager's own order until the id 0 that ends it. The limit of 20 stops the walk
    // if the order ever runs in a circle.
    std::vector<std::wstring> Hosts(CServerSettingMan& man) {
        std::vector<std::wstring> hosts;
        for (int id = man.GetFirstServerSetting(); id != 0 && hosts.size() < 20;
             id = man.GetNextServerSetting(id))
            hosts.push_back(man.GetServerSettingInfo(id).server + L":" +
                            std::to_wstring(man.GetServerSettingInfo(id).port));
        return hosts;
    }
};

TEST_F(ServerSettingTest, LoadNormalisesAndDropsDuplicateKeys) {
    // The last part of a short address fills the remaining bytes: 257 is 1 * 256 + 1, so 10.1.257
    // means 10.1.1.1. With the user compared without case, the second entry has the key of the
    // first.
    store_->SetServerList({Login(L"10.1.1.1", 100, L"admin", true), Login(L"10.1.257", 100, L"Admin"),
                           Login(L"cam.example", 80, L"u", false, true, true)});
    store_->writes.clear();
    CServerSettingMan man(store_.get());
    EXPECT_TRUE(man.HasServerSetting(1));
    // The first of two equal entries wins, and the dropped one leaves a gap in the ids.
    EXPECT_FALSE(man.HasServerSetting(2));
    EXPECT_TRUE(man.HasServerSetting(3));
    EXPECT_TRUE(man.GetServerSettingFlagA(1));
    EXPECT_FALSE(man.GetServerSettingFlagA(3));
    EXPECT_TRUE(man.GetServerSettingFlagB(3));
    EXPECT_TRUE(man.GetServerSettingFlagC(3));
    EXPECT_FALSE(man.GetServerSettingInfo(1).first);  // flags only through their getters
    // The next id follows the dropped one too.
    EXPECT_EQ(man.AddServerSetting(Login(L"10.1", 3478, L""), false), 4);
    // Here the last part fills three bytes, so 10.1 becomes 10.0.0.1.
    EXPECT_EQ(man.GetServerSettingInfo(4).server, L"10.0.0.1");
    EXPECT_EQ(man.FindServerSetting(Login(L"10.0.0.1", 3478, L"")), 4);
    // Adding with false as the second argument wrote nothing by itself; this call makes the one
    // write, holding entries 1, 3 and 4.
    man.SaveServerSettings();
    EXPECT_EQ(store_->writes, std::vector<std::string>{"ServerList#3"});

    CServerSettingMan again(store_.get());  // saved in id order, numbered afresh
    // Old ids 3 and 4 are now 2 and 3, because the gap isn't saved.
    EXPECT_EQ(again.GetServerSettingInfo(3).server, L"10.0.0.1");
    EXPECT_TRUE(again.GetServerSettingFlagC(2));
}

TEST_F(ServerSettingTest, KeyOrderNamesThenAddressesThenPortAndUser) {
    CServerSettingMan man(store_.get());
    for (const wchar_t* host : {L"10.0.0.1", L"Beta", L"9.0.0.1", L"alpha"})
        man.AddServerSetting(Login(host, 80, L"u"), false);
    man.AddServerSetting(Login(L"9.0.0.1", 70, L"u"), false);
    // Plain text order would fail here: "B" sorts before "a", and "10" before "9". Names are
    // compared without case and addresses by number, and port 70 comes before port 80 on the same
    // address.
    const std::vector<std::wstring> expected = {L"alpha:80", L"Beta:80", L"9.0.0.1:70", L"9.0.0.1:80",
                                                L"10.0.0.1:80"};
    EXPECT_EQ(Hosts(man), expected);
    const int last = man.FindServerSetting(Login(L"10.0.0.1", 80, L"U"));  // user without case
    EXPECT_NE(last, 0);
    EXPECT_EQ(man.GetNextServerSetting(last), 0);
    EXPECT_EQ(man.GetServerSettingInfo(man.GetPrevServerSetting(last)).port, 80);
    EXPECT_EQ(man.GetPrevServerSetting(man.GetFirstServerSetting()), 0);
    EXPECT_EQ(man.AddServerSetting(Login(L"ALPHA", 80, L"U"), false), 0);  // the same key
}

TEST_F(ServerSettingTest, ChangesMarkTheListAndRefusedOnesDoNot) {
    store_->SetServerList({Login(L"10.0.0.1", 80, L"u"), Login(L"10.0.0.2", 80, L"u")});
    store_->writes.clear();
    CServerSettingMan man(store_.get());
    man.UpdateServerSetting(2, L"10.0.0.1");  // taken by entry 1
    man.SetServerSettingFlagA(1, false);      // unchanged
    man.SetServerSetting(1, L"pw");           // unchanged
    man.UpdateServerSetting(9, L"10.0.0.9");  // unknown
    // None of the four calls above changed anything, so the list is unmarked and saving writes
    // nothing.
    man.SaveServerSettings();
    EXPECT_TRUE(store_->writes.empty());
    EXPECT_EQ(man.GetServerSettingInfo(2).server, L"10.0.0.2");

    man.UpdateServerSetting(2, L"8.0.0.1");
    EXPECT_EQ(man.GetFirstServerSetting(), 2);  // moved in the order
    man.RemoveServerSetting(1);
    EXPECT_FALSE(man.HasServerSetting(1));
    EXPECT_EQ(man.GetNextServerSetting(2), 0);
    man.SaveServerSettings();
    // The first save clears the mark, so this one adds no second write.
    man.SaveServerSettings();
    EXPECT_EQ(store_->writes, std::vector<std::string>{"ServerList#1"});
    // An unknown id yields an empty entry, not a failure.
    EXPECT_EQ(man.GetServerSettingInfo(1).server, L"");
}

}  // namespace
}  // namespace servers_test
