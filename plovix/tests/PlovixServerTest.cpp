// The page against a simulated server on loopback: plovixhost logs in through the control, walks the
// tree and checks the login rules.
#include <gtest/gtest.h>
#include <mbedtls/des.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "app/util/Base64.h"
#include "plovix/tests/HostRun.h"
#include "tools/simserver/SimServer.h"

namespace fs = std::filesystem;

namespace {

using plovix_test::HostRun;
using plovix_test::RunHost;

std::string Steps(const std::vector<std::string>& steps) {
    std::string text;
    for (const std::string& step : steps) {
        text += " --step '" + step + "'";
    }
    return text;
}

// A login string as a page builds it: the text enciphered block by block with the device key, in
// Base64.
std::string LoginString(const std::string& text) {
    std::string padded = text;
    padded.resize((padded.size() + 7) / 8 * 8, '\0');
    const unsigned char key[8] = {'7', 'm', '3', 'k', 'u', 'd', 'r', 'a'};
    mbedtls_des_context context;
    mbedtls_des_init(&context);
    mbedtls_des_setkey_enc(&context, key);
    std::string cipher(padded.size(), '\0');
    for (size_t offset = 0; offset < padded.size(); offset += 8) {
        mbedtls_des_crypt_ecb(&context, reinterpret_cast<const unsigned char*>(padded.data()) + offset,
                              reinterpret_cast<unsigned char*>(cipher.data()) + offset);
    }
    mbedtls_des_free(&context);
    return Base64EncodeText(cipher);
}

bool Has(const HostRun& run, const std::string& line) {
    return run.output.find(line + "\n") != std::string::npos;
}

class PlovixServer : public testing::Test {
protected:
    void SetUp() override {
        hive_ = fs::temp_directory_path() / ("plovix_server_test_" + std::to_string(::getpid()));
        fs::remove_all(hive_);
        ASSERT_EQ(
            RunHost(hive_, "--library " + fs::canonical(PLOVIX_LIBRARY).string() + " --register").status, 0);
        SimServer::SimOptions options;
        options.cameras = 4;
        options.offerUdp = false;
        options.clipSeconds = 1;
        server_ = std::make_unique<SimServer::CSimServer>(options);
        std::string error;
        ASSERT_TRUE(server_->Start(error)) << error;
        port_ = std::to_string(server_->Port());
    }
    void TearDown() override {
        if (server_) {
            server_->Stop();
        }
        fs::remove_all(hive_);
    }

    fs::path hive_;
    std::unique_ptr<SimServer::CSimServer> server_;
    std::string port_;
};

TEST_F(PlovixServer, LogsInWalksTheTreeAndLogsOut) {
    const std::string login = "call Login 127.0.0.1 " + port_ + " admin admin";
    HostRun run = RunHost(
        hive_,
        "--size 483x363" +
            Steps({"wait EventReady 5", "call GetVersion", login, "wait EventCameraListReady 20", "tree",
                   "call GetServerState $Login", "call GetServerParam $Login @ @ @",
                   "call Login 127.0.0.1 " + port_ + " ADMIN admin", "call Login 127.0.0.1 70000 admin admin",
                   "call Logout 0", "call GetFirstChildServerFromServer 0", "call Logout 0", login,
                   "call Logout $Login", "call Logout $Login"}));
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(run.output.find("event EventReady"), run.output.rfind("event EventReady")) << run.output;
    EXPECT_EQ(run.output.find("call GetVersion = \"\""), std::string::npos) << run.output;
    EXPECT_TRUE(Has(run, "call Login = 1")) << run.output;
    EXPECT_TRUE(Has(run, "event EventServerState 1 5")) << run.output;
    EXPECT_TRUE(Has(run, "event EventCameraListReady 1")) << run.output;
    for (int n = 1; n <= 4; ++n) {
        EXPECT_NE(run.output.find("\"Camera " + std::to_string(n) + "\" state=1\n"), std::string::npos)
            << run.output;
    }
    EXPECT_TRUE(Has(run, "call GetServerState = 5")) << run.output;
    EXPECT_TRUE(Has(run, "call GetServerParam = 1 \"127.0.0.1\" " + port_ + " \"admin\"")) << run.output;
    // The same server with the user in capitals is logged in already; a port past 16 bits is none.
    EXPECT_TRUE(Has(run, "call Login = -1")) << run.output;
    EXPECT_TRUE(Has(run, "call Login = 0")) << run.output;
    EXPECT_TRUE(Has(run, "call GetFirstChildServerFromServer = 0")) << run.output;
    EXPECT_TRUE(Has(run, "call Login = 2")) << run.output;
    EXPECT_NE(run.output.find("call Logout = 1\ncall Logout = 0\n"), std::string::npos) << run.output;
    EXPECT_TRUE(Has(run, "library unloaded")) << run.output;
}

TEST_F(PlovixServer, LoginStringNeedsFourFields) {
    const std::string four = LoginString("admin||admin||127.0.0.1||" + port_);
    const std::string three = LoginString("admin||admin||127.0.0.1");
    HostRun run =
        RunHost(hive_, Steps({"call LoginEx " + three, "call LoginEx \"\"", "call LoginEx " + four,
                              "wait EventCameraListReady 20", "call GetServerParam $LoginEx @ @ @null"}));
    EXPECT_EQ(run.status, 1) << run.output;
    EXPECT_NE(run.output.find("call LoginEx = 0\ncall LoginEx = 0\ncall LoginEx = 1\n"), std::string::npos)
        << run.output;
    EXPECT_TRUE(Has(run, "event EventCameraListReady 1")) << run.output;
    EXPECT_TRUE(Has(run, "call GetServerParam failed hr=0x80004003")) << run.output;
    EXPECT_TRUE(Has(run, "summary calls=4 events=4 failed=1")) << run.output;
}

}  // namespace
