// The SMS verification sender over the test stand-in library: start failures, busy while a send is
// held, only the newest send's code accepted, and destruction waiting for the send.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <filesystem>
#include <string>
#include <thread>

#include "app/dialogs/media/SMSSendCheck.h"
#include "app/dialogs/media/tests/SMSFakeControls.h"
#include "platform/codepage.h"
#include "platform/dynlib.h"
#include "platform/fileapi.h"

namespace {

using smsfaketest::FakeControls;

class SMSSendCheck : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_NE(fake.module, nullptr);
        SetSMSLibraryFile(zplat::Utf8ToWide(SMSFAKE_FULL));
    }
    void TearDown() override { SetSMSLibraryFile(L"libSMS.so"); }

    // The worker ends on its own once released; bounded in time.
    static bool WaitIdle(CSMSSendCheck& sender) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (sender.IsAnySending() == 1) {
            if (std::chrono::steady_clock::now() > deadline) {
                return false;
            }
            std::this_thread::yield();
        }
        return true;
    }

    FakeControls fake{SMSFAKE_FULL};
};

struct StartCase {
    const char* name;
    uint32_t value;
    const char* text;
    const char* library;  // null: no library in the program folder
    bool initFails;
    int32_t result;
    const char* log;
};

TEST_F(SMSSendCheck, RequestsThatCannotStartReportWhy) {
    const StartCase cases[] = {
        {"value 0", 0, "hello", SMSFAKE_FULL, false, SMS_RESULT_NO_VALUE, ""},
        {"empty text", 5, "", SMSFAKE_FULL, false, SMS_RESULT_NO_TEXT, ""},
        {"null text", 5, nullptr, SMSFAKE_FULL, false, SMS_RESULT_NO_TEXT, ""},
        {"no library", 5, "hello", nullptr, false, SMS_RESULT_NO_LIBRARY, ""},
        {"no CheckRandNo", 5, "hello", SMSFAKE_NOCHECK, false, SMS_RESULT_NO_LIBRARY, ""},
        {"no session", 5, "hello", SMSFAKE_FULL, true, SMS_RESULT_NO_SESSION, "init 5;"},
    };
    for (const StartCase& c : cases) {
        SCOPED_TRACE(c.name);
        fake.reset();
        fake.setInitFails(c.initFails);
        SetSMSLibraryFile(c.library ? zplat::Utf8ToWide(c.library) : std::wstring(L"libSMS.so"));
        {
            CSMSSendCheck sender(c.value, c.text);
            sender.Send();
            EXPECT_EQ(sender.GetLastResult(), c.result);
            EXPECT_EQ(sender.IsAnySending(), 0);
            EXPECT_EQ(sender.IsLastSending(), 0);
            EXPECT_FALSE(sender.CheckCode(""));
        }
        EXPECT_EQ(fake.Log(), c.log);
    }
}

TEST_F(SMSSendCheck, NoRequestYet) {
    CSMSSendCheck sender(5, "hello");
    EXPECT_EQ(sender.IsAnySending(), -1);
    EXPECT_EQ(sender.IsLastSending(), -1);
    EXPECT_EQ(sender.GetLastResult(), -1);
    EXPECT_FALSE(sender.CheckCode("1234"));
}

// Sends one code through the held stand-in, checking the busy reports while it is held.
void SendHeld(FakeControls& fake, CSMSSendCheck& sender, const char* code, int32_t sendResult) {
    fake.setSendResult(sendResult);
    fake.setCode(code);
    fake.hold(1);
    sender.Send();
    ASSERT_TRUE(fake.waitHeld(1, 10000));
    EXPECT_EQ(sender.IsAnySending(), 1);
    EXPECT_EQ(sender.IsLastSending(), 1);
    EXPECT_EQ(sender.GetLastResult(), -1);
    EXPECT_FALSE(sender.CheckCode(code));  // not sent yet
    fake.hold(0);
}

TEST_F(SMSSendCheck, OnlyTheNewestSendsCodeIsAccepted) {
    const struct {
        const char* name;
        int32_t secondResult;
        bool firstAccepted;
        bool secondAccepted;
    } cases[] = {
        {"second sent", 0, false, true},
        {"second failed", 7, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fake.reset();
        CSMSSendCheck sender(5, "hello");
        SendHeld(fake, sender, "1234", 0);
        ASSERT_TRUE(WaitIdle(sender));
        EXPECT_EQ(sender.GetLastResult(), 0);
        EXPECT_TRUE(sender.CheckCode("1234"));

        SendHeld(fake, sender, "9999", c.secondResult);
        ASSERT_TRUE(WaitIdle(sender));
        EXPECT_EQ(sender.IsLastSending(), 0);
        EXPECT_EQ(sender.GetLastResult(), c.secondResult);
        EXPECT_EQ(sender.CheckCode("1234"), c.firstAccepted);
        EXPECT_EQ(sender.CheckCode("9999"), c.secondAccepted);
        EXPECT_FALSE(sender.CheckCode("0000"));
    }
}

TEST_F(SMSSendCheck, DestroyingWhileSendingWaitsThenEndsTheSession) {
    fake.hold(1);
    std::thread release;
    {
        CSMSSendCheck sender(9, "code please");
        sender.Send();
        ASSERT_TRUE(fake.waitHeld(1, 10000));
        release = std::thread([this] { fake.hold(0); });
    }
    release.join();
    EXPECT_EQ(fake.Log(), "init 9;send 1 code please;sent 1;finish 1;");
}

TEST_F(SMSSendCheck, NoLibraryBesideTheProgram) {
    EXPECT_FALSE(std::filesystem::exists(zplat::WideToUtf8(zplat::ProgramFolder()) + "/libSMS.so"));
}

// Closing gives a hung send a short while only; the send, once it returns, ends its own session.
// Last in the file: the library stays loaded for the rest of the process.
TEST_F(SMSSendCheck, ClosingDoesNotWaitLongForAHungSend) {
    fake.hold(1);
    std::mutex lock;
    std::condition_variable closed;
    bool done = false;
    // Lets the send go at last, so that a close that waits for it ends too.
    std::thread watchdog;
    const auto start = std::chrono::steady_clock::now();
    {
        CSMSSendCheck sender(9, "code please");
        sender.Send();
        ASSERT_TRUE(fake.waitHeld(1, 10000));
        watchdog = std::thread([&] {
            std::unique_lock<std::mutex> guard(lock);
            closed.wait_for(guard, std::chrono::seconds(10), [&] { return done; });
            fake.hold(0);
        });
    }
    const auto waited = std::chrono::steady_clock::now() - start;
    {
        std::lock_guard<std::mutex> guard(lock);
        done = true;
    }
    closed.notify_one();
    watchdog.join();
    EXPECT_LT(waited, std::chrono::seconds(5));
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (fake.Log().find("finish 1;") == std::string::npos && std::chrono::steady_clock::now() < deadline)
        std::this_thread::yield();
    EXPECT_EQ(fake.Log(), "init 9;send 1 code please;sent 1;finish 1;");
}

}  // namespace
