// The page against a simulated server on loopback: plovixhost logs in through the control, walks the
// tree and checks the login rules.
#include <gtest/gtest.h>
#include <mbedtls/des.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <condition_variable>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <functional>
#include <mutex>
#include <regex>
#include <string>
#include <vector>

#include <QImage>

#include "app/util/Base64.h"
#include "plovix/tests/HostRun.h"
#include "tools/simserver/SimServer.h"

namespace fs = std::filesystem;

namespace {

using plovix_test::HostRun;
using plovix_test::RunHost;

// The single quotes keep spaces, double quotes and names such as $camera1 together and unexpanded
// on the host's command line. A step must therefore contain no single quote itself.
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
    // Each block is enciphered independently of the one before it, so the offset is all the loop
    // has to carry along.
    for (size_t offset = 0; offset < padded.size(); offset += 8) {
        mbedtls_des_crypt_ecb(&context, reinterpret_cast<const unsigned char*>(padded.data()) + offset,
                              reinterpret_cast<unsigned char*>(cipher.data()) + offset);
    }
    mbedtls_des_free(&context);
    // The cipher may contain any byte, zero included; Base64 turns it into text that can stand in
    // a step.
    return Base64EncodeText(cipher);
}

// The added newline keeps "call Login = 1" from matching a line that goes on, such as "call Login
// = 12". The beginning of the line is not checked, so a longer line with this ending matches too.
bool Has(const HostRun& run, const std::string& line) {
    return run.output.find(line + "\n") != std::string::npos;
}

// The host's "call" lines alone: events raised between two calls do not break a run of answers.
std::string Calls(const HostRun& run) {
    std::string calls;
    for (size_t at = 0; at < run.output.size();) {
        // A last line without a newline makes find return npos; the smaller value is then the end
        // of the output, and the loop stops after that line.
        const size_t end = std::min(run.output.find('\n', at), run.output.size());
        // Compares at the beginning of a line, so the word inside an event's text is not taken for
        // an answer.
        if (run.output.compare(at, 5, "call ") == 0) {
            calls.append(run.output, at, end - at).push_back('\n');
        }
        at = end + 1;
    }
    return calls;
}

// Pan speeds after the start of a held movement at the page's default 40: one or more of 16, 22, ...
// 40, in that order.
bool IsDefaultRamp(const std::vector<int>& ramp) {
    for (size_t i = 0; i < ramp.size(); ++i) {
        // Each step adds 6 and the speed stays at 40 once it is reached: 16, 22, 28, 34, 40, 40.
        // The starting speed 10 is not part of the ramp.
        if (ramp[i] != std::min(16 + 6 * static_cast<int>(i), 40)) {
            return false;
        }
    }
    // An empty ramp fails, because a movement held for more than half a second must have sped up
    // at least once.
    return !ramp.empty();
}

// Each test gets a simulated server with four cameras inside this process, while the host with the
// control runs through RunHost. The tests judge the host's printed lines, the pictures it saves,
// and the commands the server logs.
class PlovixServer : public testing::Test {
protected:
    void SetUp() override {
        // The folder serves as the registry the host runs share and as a place for the pictures
        // and recordings of a test.
        hive_ = fs::temp_directory_path() / ("plovix_server_test_" + std::to_string(::getpid()));
        fs::remove_all(hive_);
        // Registers the control once in the hive; the later host runs of the test use the same
        // hive and find the class there.
        ASSERT_EQ(
            RunHost(hive_, "--library " + fs::canonical(PLOVIX_LIBRARY).string() + " --register").status, 0);
        SimServer::SimOptions options;
        options.cameras = 4;
        options.offerUdp = false;
        options.clipSeconds = 1;
        // Read here once, so a derived fixture has to set the flag before it calls this SetUp.
        options.positioning = positioning_;
        // Called on the server's thread while the test reads the list on its own, hence the lock.
        options.ptzLog = [this](const std::string& line) {
            std::lock_guard<std::mutex> lock(ptzMutex_);
            ptz_.push_back(line);
            ptzGrew_.notify_all();
        };
        server_ = std::make_unique<SimServer::CSimServer>(options);
        std::string error;
        ASSERT_TRUE(server_->Start(error)) << error;
        // Asked after Start has succeeded; the tests put the port into their login steps as text.
        port_ = std::to_string(server_->Port());
    }
    void TearDown() override {
        // SetUp may have stopped at the registration before a server was made, and TearDown runs
        // even then.
        if (server_) {
            // The log list, its condition and its mutex are declared after the server and so
            // destroyed before it. Stopping the server here keeps its callback from using them
            // during destruction.
            server_->Stop();
        }
        fs::remove_all(hive_);
    }

    // The server's log so far: the pan speeds camera 1's held Left rises to after its start, and the
    // other lines the filter keeps.
    std::vector<std::string> Ptz(const std::function<bool(const std::string&)>& keep,
                                 std::vector<int>& ramp) {
        // Holds the lock over the whole walk, so a line arriving meanwhile cannot move the vector
        // under the loop.
        std::lock_guard<std::mutex> lock(ptzMutex_);
        std::vector<std::string> kept;
        for (const std::string& line : ptz_) {
            int pan = 0;
            // How many speed steps a held button reaches depends on timing, so those lines are
            // taken out of the exact list. The start with pan=10 stays in the kept lines, whereas
            // pan=16 goes into the ramp.
            if (std::sscanf(line.c_str(), "ptz camera=1 code=4 pan=%d", &pan) == 1 && pan > 10) {
                // Appends to the caller's vector without clearing it, so the caller passes an
                // empty one.
                ramp.push_back(pan);
            } else if (keep(line)) {
                kept.push_back(line);
            }
        }
        return kept;
    }

    // The cameras report a model whose positions the control computes.
    bool positioning_ = false;

    // The log as text once it holds the line (or after ten seconds); the server's thread writes it.
    std::string PtzTextWith(const std::string& line) {
        std::unique_lock<std::mutex> lock(ptzMutex_);
        // The condition is checked under the lock before each wait, so a line that is already
        // there returns at once. After a timeout the text is returned as it is, and the caller's
        // expectation prints it.
        ptzGrew_.wait_for(lock, std::chrono::seconds(10),
                          [&] { return std::find(ptz_.begin(), ptz_.end(), line) != ptz_.end(); });
        std::string text;
        for (const std::string& logged : ptz_) {
            text += logged + "\n";
        }
        return text;
    }

    fs::path hive_;
    // Created in SetUp and empty until then.
    std::unique_ptr<SimServer::CSimServer> server_;
    std::string port_;
    // Guards ptz_, which the server's thread fills and the test's thread reads.
    std::mutex ptzMutex_;
    std::condition_variable ptzGrew_;
    std::vector<std::string> ptz_;
};

TEST_F(PlovixServer, LogsInWalksTheTreeAndLogsOut) {
    const std::string login = "call Login 127.0.0.1 " + port_ + " admin admin";
    // $Login stands for the answer of the latest Login call, so the first $Login is server 1 and
    // the two at the end are server 2. A wait step names the event and the longest time in
    // seconds.
    HostRun run = RunHost(
        hive_,
        "--size 483x363" +
            Steps({"wait EventReady 5", "call GetVersion", login, "wait EventCameraListReady 20", "tree",
                   "call GetServerState $Login", "call GetServerParam $Login @ @ @",
                   "call Login 127.0.0.1 " + port_ + " ADMIN admin", "call Login 127.0.0.1 70000 admin admin",
                   "call Logout 0", "call GetFirstChildServerFromServer 0", "call Logout 0", login,
                   "call Logout $Login", "call Logout $Login"}));
    EXPECT_EQ(run.status, 0) << run.output;
    // The first and the last occurrence are the same place, so the event was not raised a second
    // time.
    EXPECT_EQ(run.output.find("event EventReady"), run.output.rfind("event EventReady")) << run.output;
    // The version itself is not fixed here, just that it is not empty.
    EXPECT_EQ(run.output.find("call GetVersion = \"\""), std::string::npos) << run.output;
    EXPECT_TRUE(Has(run, "call Login = 1")) << run.output;
    EXPECT_TRUE(Has(run, "event EventServerState 1 5")) << run.output;
    EXPECT_TRUE(Has(run, "event EventCameraListReady 1")) << run.output;
    // The walk prints each camera's name and state; all four must be listed with state 1 after the
    // login.
    for (int n = 1; n <= 4; ++n) {
        EXPECT_NE(run.output.find("\"Camera " + std::to_string(n) + "\" state=1\n"), std::string::npos)
            << run.output;
    }
    EXPECT_TRUE(Has(run, "call GetServerState = 5")) << run.output;
    EXPECT_TRUE(Has(run, "call GetServerParam = 1 \"127.0.0.1\" " + port_ + " \"admin\"")) << run.output;
    // The same server with the user in capitals is logged in already; a port past 16 bits is none.
    EXPECT_TRUE(Has(run, "call Login = -1")) << run.output;
    EXPECT_TRUE(Has(run, "call Login = 0")) << run.output;
    // Logout 0 logs out all servers, so the root has no child left.
    EXPECT_TRUE(Has(run, "call GetFirstChildServerFromServer = 0")) << run.output;
    // The login after the complete logout gets the next number, 2; the first server's 1 is not
    // given out again.
    EXPECT_TRUE(Has(run, "call Login = 2")) << run.output;
    // Logging out the same server twice succeeds once; the second call finds nothing to log out
    // and answers 0 without failing as a step.
    EXPECT_NE(Calls(run).find("call Logout = 1\ncall Logout = 0\n"), std::string::npos) << run.output;
    // Printed once the host has let go of the control and its library, so this also shows that the
    // run left no object behind.
    EXPECT_TRUE(Has(run, "library unloaded")) << run.output;
}

TEST_F(PlovixServer, LoginStringNeedsFourFields) {
    // Four fields joined by "||"; the string below lacks the port and must be refused.
    const std::string four = LoginString("admin||admin||127.0.0.1||" + port_);
    const std::string three = LoginString("admin||admin||127.0.0.1");
    // "@" gives the call a place for an output and "@null" passes a null pointer, which the last
    // step does for its last output.
    HostRun run =
        RunHost(hive_, Steps({"call LoginEx " + three, "call LoginEx \"\"", "call LoginEx " + four,
                              "wait EventCameraListReady 20", "call GetServerParam $LoginEx @ @ @null"}));
    // The host exits with 1 when a step fails. That is the null output, answered with E_POINTER
    // (0x80004003); the refused login strings answer 0 and do not count as failures.
    EXPECT_EQ(run.status, 1) << run.output;
    EXPECT_NE(Calls(run).find("call LoginEx = 0\ncall LoginEx = 0\ncall LoginEx = 1\n"), std::string::npos)
        << run.output;
    EXPECT_TRUE(Has(run, "event EventCameraListReady 1")) << run.output;
    EXPECT_TRUE(Has(run, "call GetServerParam failed hr=0x80004003")) << run.output;
    // The three LoginEx calls and GetServerParam make four; the wait is not counted as a call.
    EXPECT_NE(run.output.find("summary calls=4 events="), std::string::npos) << run.output;
    EXPECT_NE(run.output.find(" failed=1\n"), std::string::npos) << run.output;
}

TEST_F(PlovixServer, ARefusedLoginLeavesNoLoginAndOnlyWebAddressesBecomeTheDDNSPrefix) {
    // The wait also names the event's arguments: server 1 must report state 3, the refusal, before
    // the second login is tried. Without that wait the second login could meet the first one still
    // in progress.
    HostRun run = RunHost(
        hive_, Steps({"call GetDDNSURL", "call SetDDNSURL file:///etc/passwd", "call GetDDNSURL",
                      "call SetDDNSURL HTTPS://127.0.0.1/dozeriz/query.php?name=", "call GetDDNSURL",
                      "call Login 127.0.0.1 " + port_ + " admin wrong", "wait EventServerState 20 1 3",
                      "call Login 127.0.0.1 " + port_ + " admin admin", "wait EventCameraListReady 20"}));
    EXPECT_EQ(run.status, 0) << run.output;
    const std::string calls = Calls(run);
    // The preset prefix is taken from the first answer, so the test does not depend on what it is.
    const size_t first = calls.find("call GetDDNSURL = ");
    ASSERT_NE(first, std::string::npos) << run.output;
    const std::string initial = calls.substr(first, calls.find('\n', first) - first);
    // After the refused file address the getter must repeat the first answer. The accepted address
    // comes back exactly as given, with its scheme in capitals, so the scheme is compared without
    // regard to case.
    EXPECT_NE(calls.find("call SetDDNSURL = 0\n" + initial +
                         "\ncall SetDDNSURL = 1\n"
                         "call GetDDNSURL = \"HTTPS://127.0.0.1/dozeriz/query.php?name=\"\n"),
              std::string::npos)
        << run.output;
    // The second login replaces the refused one instead of answering "logged in already".
    EXPECT_FALSE(Has(run, "call Login = -1")) << run.output;
    // The number of the second login is left open; any server from 1 upwards that reaches state 5
    // will do.
    EXPECT_TRUE(std::regex_search(run.output, std::regex("event EventServerState [1-9][0-9]* 5\n")))
        << run.output;
}

// Pixels of a pane's inside that differ between two pictures of the control.
int ChangedPixels(const QImage& a, const QImage& b, int left, int top, int right, int bottom) {
    // Looks at every fourth pixel in both directions, with right and bottom excluded. A pane from
    // (2, 2) to (240, 180) gives 60 x 45 = 2700 samples. Both pictures must cover the rectangle.
    int changed = 0;
    for (int y = top; y < bottom; y += 4) {
        for (int x = left; x < right; x += 4) {
            changed += a.pixel(x, y) != b.pixel(x, y) ? 1 : 0;
        }
    }
    return changed;
}

TEST_F(PlovixServer, GridShowsFourLiveCameras) {
    const fs::path first = hive_ / "first.png";
    const fs::path second = hive_ / "second.png";
    const fs::path stopped = hive_ / "stopped.png";
    const fs::path later = hive_ / "later.png";
    const fs::path third = hive_ / "third.png";
    const fs::path latest = hive_ / "latest.png";
    // Three pictures are taken 700 ms apart with all four cameras playing, then three more after
    // $camera2 has been stopped. The four size events are awaited first, so that each camera has
    // delivered a picture. The 300 ms after Stop give the pane time to be repainted before its
    // first still picture.
    HostRun run = RunHost(hive_, "--size 483x363" + Steps({"call Login 127.0.0.1 " + port_ + " admin admin",
                                                           "wait EventCameraListReady 20",
                                                           "tree",
                                                           "call AppendPlay $camera1",
                                                           "call AppendPlay $camera2",
                                                           "call AppendPlay $camera3",
                                                           "call AppendPlay $camera4",
                                                           "call GetLayout",
                                                           "wait EventVideoSizeChange 20",
                                                           "wait EventVideoSizeChange 20",
                                                           "wait EventVideoSizeChange 20",
                                                           "wait EventVideoSizeChange 20",
                                                           "pump 700",
                                                           "shot " + first.string(),
                                                           "pump 700",
                                                           "shot " + second.string(),
                                                           "pump 700",
                                                           "shot " + third.string(),
                                                           "call Stop $camera2",
                                                           "call GetCameraIndex $camera2",
                                                           "pump 300",
                                                           "shot " + stopped.string(),
                                                           "pump 700",
                                                           "shot " + later.string(),
                                                           "pump 700",
                                                           "shot " + latest.string(),
                                                           "call SetMediaMode 17",
                                                           "call GetMediaMode",
                                                           "wait EventReceiveMediaData 10",
                                                           "call Stop 0",
                                                           "call GetPlayingCameraCount"}));
    EXPECT_EQ(run.status, 0) << run.output;
    // No step sets the layout: appending four cameras alone brings the grid to four panes.
    EXPECT_TRUE(Has(run, "call GetLayout = 4")) << run.output;
    // The cameras start in no fixed order, so each event is looked up by itself rather than as a
    // sequence.
    for (int n = 1; n <= 4; ++n) {
        EXPECT_NE(run.output.find("event EventStartReceiveMediaData " + std::to_string(n) + "\n"),
                  std::string::npos)
            << run.output;
        EXPECT_NE(run.output.find("event EventVideoSizeChange " + std::to_string(n) + " 352 288\n"),
                  std::string::npos)
            << run.output;
    }
    // A stopped camera has no pane, which the index -1 says.
    EXPECT_TRUE(Has(run, "call GetCameraIndex = -1")) << run.output;
    EXPECT_TRUE(Has(run, "call GetMediaMode = 17")) << run.output;
    EXPECT_NE(run.output.find("bytes="), std::string::npos) << run.output;
    // Stop 0 stops all cameras that still play, and the count that follows must be 0.
    EXPECT_NE(Calls(run).find("call Stop = 1\ncall GetPlayingCameraCount = 0\n"), std::string::npos)
        << run.output;

    // Layout 4 on 483 x 363: columns [2, 240] and [243, 481], rows [2, 180] and [183, 361]; borders lie
    // one pixel outside.
    const QImage a(QString::fromStdString(first.string()));
    const QImage b(QString::fromStdString(second.string()));
    ASSERT_EQ(a.width(), 483);
    ASSERT_EQ(b.height(), 363);
    // Pane 3 begins at column 243, so its left border is column 242, and row 270 lies within its
    // rows 183 to 361. It is active because its camera was appended last.
    EXPECT_EQ(a.pixel(242, 270) & 0xFFFFFF, 0xFF0000u);  // the active pane 3
    // Pane 0 begins at column 2, so its border is column 1; black marks a pane that is not active.
    EXPECT_EQ(a.pixel(1, 90) & 0xFFFFFF, 0x000000u);     // pane 0
    // The simulated clips loop, so two pictures may meet the same frame by chance: a pane moves when
    // one of two consecutive pairs differs.
    const QImage c3(QString::fromStdString(third.string()));
    // Left, top, right and bottom of the panes 0 to 3, row by row.
    const int panes[4][4] = {{2, 2, 240, 180}, {243, 2, 481, 180}, {2, 183, 240, 361}, {243, 183, 481, 361}};
    for (const auto& pane : panes) {
        // More than 50 of about 2700 samples must differ, so a few stray pixels do not pass for a
        // moving picture.
        EXPECT_GT(std::max(ChangedPixels(a, b, pane[0], pane[1], pane[2], pane[3]),
                           ChangedPixels(b, c3, pane[0], pane[1], pane[2], pane[3])),
                  50)
            << pane[0] << "," << pane[1];
    }
    // The stopped camera's pane (the second appended: pane 1) stands still; the others move on.
    const QImage c(QString::fromStdString(stopped.string()));
    const QImage d(QString::fromStdString(later.string()));
    const QImage e(QString::fromStdString(latest.string()));
    // Not one sample may change in the stopped pane over both intervals, while pane 0 below is
    // held to the same threshold as before and shows that the grid as a whole still draws.
    EXPECT_EQ(ChangedPixels(c, d, 243, 2, 481, 180), 0);
    EXPECT_EQ(ChangedPixels(d, e, 243, 2, 481, 180), 0);
    EXPECT_GT(std::max(ChangedPixels(c, d, 2, 2, 240, 180), ChangedPixels(d, e, 2, 2, 240, 180)), 50);
}

TEST_F(PlovixServer, BufferedLiveViewAndStatistics) {
    // The type 5 comes before the valid 2, so the getter shows the value the control really kept.
    // The statistics are switched on once pictures arrive and then get 2.5 seconds to count frames
    // before the rate is read.
    HostRun run = RunHost(hive_, "--size 483x363" + Steps({"call Login 127.0.0.1 " + port_ + " admin admin",
                                                           "wait EventCameraListReady 20",
                                                           "tree",
                                                           "call SetBufferType 5",
                                                           "call SetBufferType 2",
                                                           "call GetBufferType",
                                                           "call AppendPlay $camera1",
                                                           "wait EventVideoSizeChange 20",
                                                           "call SwitchVideoStat 1",
                                                           "call SwitchAudio 1",
                                                           "pump 2500",
                                                           "call GetVideoStatFps $camera1",
                                                           "call GetPlayState $camera1",
                                                           "call GetPlaybackSource $camera1",
                                                           "call IsAudioOpen",
                                                           "call SwitchMicAudio 2",
                                                           "call IsMicAudioOpen",
                                                           "call Flip $camera1",
                                                           "call Mirror $camera1",
                                                           "call Flip 999",
                                                           "call SetLanguage 1033",
                                                           "call GetLanguage",
                                                           "call Stop 0"}));
    EXPECT_EQ(run.status, 0) << run.output;
    // The refused type answers 0, the valid one 1, and the getter gives the valid one.
    EXPECT_NE(Calls(run).find("call SetBufferType = 0\ncall SetBufferType = 1\ncall GetBufferType = 2\n"),
              std::string::npos)
        << run.output;
    EXPECT_TRUE(Has(run, "event EventVideoSizeChange 1 352 288")) << run.output;
    // The measured rate depends on timing, so the test asks for a rate other than 0 and no exact
    // number.
    EXPECT_EQ(run.output.find("call GetVideoStatFps = 0\n"), std::string::npos) << run.output;
    EXPECT_TRUE(Has(run, "call GetPlayState = 1")) << run.output;
    // A live camera has no playback source.
    EXPECT_TRUE(Has(run, "call GetPlaybackSource = 0")) << run.output;
    // The speaker plays the live camera's sound on the silent device; talk-back runs to every camera.
    EXPECT_TRUE(Has(run, "call IsAudioOpen = 1")) << run.output;
    EXPECT_TRUE(Has(run, "call IsMicAudioOpen = 2")) << run.output;
    // Camera 999 does not exist, so its Flip answers 0, while the same call on the playing camera
    // answered 1. The language is read back as it was set.
    EXPECT_NE(Calls(run).find("call Flip = 1\ncall Mirror = 1\ncall Flip = 0\ncall SetLanguage = 1\n"
                              "call GetLanguage = 1033\n"),
              std::string::npos)
        << run.output;
}

TEST_F(PlovixServer, SnapshotsToFilesAndToTheUploadPlugin) {
    // Covers both ways of taking a snapshot: SnapshotEx answers a path at once, while Snapshot3
    // answers 1 and reports the result later through an event, which is why a wait follows it.
    HostRun run = RunHost(
        hive_,
        "--size 483x363" +
            Steps({"call Login 127.0.0.1 " + port_ + " admin admin", "wait EventCameraListReady 20", "tree",
                   "call AppendPlay $camera1", "wait EventVideoSizeChange 20", "pump 300",
                   "call SnapshotEx $camera1 0", "call SnapshotEx 999 0", "call Snapshot3 $camera1 2 \"x\"",
                   "call Snapshot3 $camera1 1 \"to the yard\"", "wait EventCameraSnapshot3 10",
                   "call FeedVideoText $camera1 2 \"{}\"", "call FeedVideoText $camera1 1 {}"}));
    EXPECT_EQ(run.status, 0) << run.output;
    // The path stands between the quotes of the first SnapshotEx answer. The second answer, for
    // the unknown camera, is an empty text and is checked further down.
    const std::string answer = "call SnapshotEx = \"";
    const size_t at = run.output.find(answer);
    ASSERT_NE(at, std::string::npos) << run.output;
    // The page gets the file's own path, as the file system spells it.
    const std::string path =
        run.output.substr(at + answer.size(), run.output.find('"', at + answer.size()) - at - answer.size());
    ASSERT_GT(path.size(), 4u) << run.output;
    // The path must be usable as it stands, so it may hold no backslash as a separator, and its
    // parent must be the system's temporary folder.
    EXPECT_EQ(path.find('\\'), std::string::npos) << path;
    EXPECT_EQ(fs::path(path).parent_path(), fs::temp_directory_path()) << path;
    EXPECT_EQ(path.substr(path.size() - 4), ".bmp");
    // No companion file with the same name but without the extension may be left behind.
    EXPECT_FALSE(fs::exists(path.substr(0, path.size() - 4)));
    // Naming the format makes the load fail unless the content really is a bitmap, and a failed
    // load has width 0.
    const QImage picture(QString::fromStdString(path), "BMP");
    EXPECT_EQ(picture.width(), 352) << path;
    // The picture lies in the common temporary folder and not in the hive, so TearDown would not
    // remove it.
    fs::remove(path);
    EXPECT_TRUE(Has(run, "call SnapshotEx = \"\"")) << run.output;
    // The second argument 2 is refused with 0 and the 1 is accepted.
    EXPECT_NE(Calls(run).find("call Snapshot3 = 0\ncall Snapshot3 = 1\n"), std::string::npos) << run.output;
    // The plug-in answers the picture's file name and the text; the uploaded file stays.
    const std::string event = "event EventCameraSnapshot3 1 1 \"";
    // The uploaded file's name begins with the camera's name; the part after this prefix is not
    // known in advance and is taken from the event.
    const size_t upload = run.output.find(event + "Camera 1_NuvraUpload_");
    ASSERT_NE(upload, std::string::npos) << run.output;
    // The file name runs from behind the opening quote to the blank before the text passed to
    // Snapshot3. Searching for that text from here on skips the echoed call.
    const size_t name = upload + event.size();
    const size_t text = run.output.find(" to the yard\"\n", name);
    ASSERT_NE(text, std::string::npos) << run.output;
    // remove answers true when there was a file to delete, so this line proves that the upload
    // exists and clears it away as well.
    EXPECT_TRUE(fs::remove(fs::temp_directory_path() / run.output.substr(name, text - name)));
    EXPECT_NE(Calls(run).find("call FeedVideoText = 0\ncall FeedVideoText = 1\n"), std::string::npos)
        << run.output;
}

// The width, height and frame count ffprobe reads from a file's first video stream, "W,H,N".
std::string ProbeVideo(const fs::path& file) {
    // Reads the file with an independent program, so the recording is not judged by the code that
    // wrote it. The quotes allow blanks in the path.
    FILE* probe = ::popen(("ffprobe -v quiet -select_streams v:0 -show_entries "
                           "stream=width,height,nb_frames -of csv=p=0 '" +
                           file.string() + "'")
                              .c_str(),
                          "r");
    if (!probe) {
        return std::string();
    }
    // If ffprobe is not installed or cannot read the file, there is no line and the result is
    // empty. The caller's sscanf then finds fewer than three numbers and the test fails with a
    // message.
    char line[128] = {};
    const bool read = std::fgets(line, sizeof(line), probe) != nullptr;
    ::pclose(probe);
    return read ? line : "";
}

TEST_F(PlovixServer, SettingDialogsDrivenByThePageChooseWhereRecordingsAndSnapshotsGo) {
    const fs::path records = hive_ / "records";
    const fs::path snaps = hive_ / "snaps";
    // A setting call opens a dialog, and the type and press steps after it work on that dialog:
    // they fill the field with the given number and press button 1, the standard number of OK. The
    // folder for recordings is set before SwitchAVIRecord starts one, and the folder for snapshots
    // before Snapshot takes one.
    HostRun run = RunHost(
        hive_, "--size 483x363" +
                   Steps({"call Login 127.0.0.1 " + port_ + " admin admin", "wait EventCameraListReady 20",
                          // "Camera 2", third in the walk, sends what the AVI recorder takes.
                          "tree", "call AppendPlay $camera3", "wait EventVideoSizeChange 20", "pump 300",
                          "call RecordSetting", "type 1003 " + records.string(), "press 1",
                          "call ActiveXSetting", "press 1004", "type 1006 " + snaps.string(), "press 1",
                          // The preview of the automatic save type closes itself after half a second.
                          "call Snapshot", "pump 1000", "call SwitchAVIRecord 1", "pump 2500",
                          "call SwitchAVIRecord 0"}));
    EXPECT_EQ(run.status, 0) << run.output;
    // The two setting calls answer 1 after OK, and the snapshot follows them without another call
    // in between.
    EXPECT_NE(Calls(run).find("call RecordSetting = 1\ncall ActiveXSetting = 1\ncall Snapshot = 1\n"),
              std::string::npos)
        << run.output;
    // The automatic save type moved the snapshot into its folder under its own name.
    std::vector<fs::path> pictures;
    // The test creates neither folder itself. If the control has not created it, the iterator
    // throws and the test fails here.
    for (const fs::directory_entry& entry : fs::directory_iterator(snaps)) {
        pictures.push_back(entry.path());
    }
    ASSERT_EQ(pictures.size(), 1u) << run.output;
    // rfind at position 0 checks for a prefix. $camera3 is the third camera of the walk but
    // carries the name "Camera 2".
    EXPECT_EQ(pictures[0].filename().string().rfind("Camera 2_", 0), 0u) << pictures[0];
    EXPECT_EQ(pictures[0].extension(), ".bmp");
    EXPECT_EQ(QImage(QString::fromStdString(pictures[0].string()), "BMP").width(), 352);
    std::vector<fs::path> videos;
    // Searches below the chosen folder too, so the test does not depend on subfolders the recorder
    // may create.
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(records)) {
        if (entry.path().extension() == ".avi") {
            videos.push_back(entry.path());
        }
    }
    ASSERT_EQ(videos.size(), 1u) << run.output;
    int width = 0, height = 0, frames = 0;
    const std::string probed = ProbeVideo(videos[0]);
    // ProbeVideo's line has the form "352,288,N"; fewer than three numbers stop the test here,
    // before the unset values are compared.
    ASSERT_EQ(std::sscanf(probed.c_str(), "%d,%d,%d", &width, &height, &frames), 3) << probed;
    EXPECT_EQ(width, 352);
    EXPECT_EQ(height, 288);
    // About 2.5 seconds at the clip's 25 frames a second would be some 62 frames; 25 leaves room
    // for a slow start.
    EXPECT_GE(frames, 25);
}

// The day that many days before today as YYYYMMDD (UTC).
std::string DayText(int daysBack) {
    // A day in UTC has 86400 seconds without daylight saving, so each step back lands on the
    // previous date.
    const time_t day = time(nullptr) - 86400 * daysBack;
    tm parts{};
    // UTC, because the days the control reports in EventRecordDate are compared with these texts.
    gmtime_r(&day, &parts);
    char text[16] = {};
    std::strftime(text, sizeof(text), "%Y%m%d", &parts);
    return text;
}

// The day before today (the simulated recording covers it).
std::string Yesterday() {
    return DayText(1);
}

// The "call" lines of a run in order, without the logins and media modes.
std::string CallLines(const std::string& output) {
    // Unlike Calls, this leaves out logins and media modes, so a test can compare all the
    // remaining answers with one text, and an additional or a missing call is noticed.
    std::string calls;
    size_t at = 0;
    while ((at = output.find("call ", at)) != std::string::npos) {
        const size_t end = output.find('\n', at);
        const std::string line = output.substr(at, end - at + 1);
        // find returning 0 means that the line begins so. "call Login" covers LoginEx as well, but
        // Logout lines are kept.
        if (line.find("call Login") != 0 && line.find("call SetMediaMode") != 0) {
            calls += line;
        }
        // Goes on from the end of the line, so a second "call " inside the same line is not taken
        // for another call.
        at = end;
    }
    return calls;
}

TEST_F(PlovixServer, RemotePlaybackPausesAndResumes) {
    const fs::path first = hive_ / "first.png";
    const fs::path second = hive_ / "second.png";
    const fs::path third = hive_ / "third.png";
    const std::string seek = "call Seek $camera1 " + Yesterday();
    // Each call is tried with a refused value before an accepted one: source 3 before 4, and hour
    // 24 before 10. The three pictures are taken while the recording plays, before Pause.
    HostRun run = RunHost(hive_, "--size 483x363" + Steps({"call Login 127.0.0.1 " + port_ + " admin admin",
                                                           "wait EventCameraListReady 20",
                                                           "tree",
                                                           "call SetPlayMode 2",
                                                           "call PlayEx $camera1 3",
                                                           "call PlayEx $camera1 4",
                                                           seek + " 24 0 0",
                                                           seek + " 10 0 0",
                                                           "wait EventVideoSizeChange 20",
                                                           "pump 700",
                                                           "shot " + first.string(),
                                                           "pump 700",
                                                           "shot " + second.string(),
                                                           "pump 700",
                                                           "shot " + third.string(),
                                                           "call Pause $camera1",
                                                           "call GetPlayState $camera1",
                                                           "call Resume $camera1",
                                                           "call GetPlayState $camera1",
                                                           "call NextMinute $camera1",
                                                           "call PreMinute $camera1",
                                                           "call NextFrame $camera1",
                                                           "call GetPlaybackSource $camera1",
                                                           "call GetPlaybackSource 0"}));
    EXPECT_EQ(run.status, 0) << run.output;
    // Pause and Resume show as the states 6 and 5. NextFrame answers 0 for the playing camera,
    // while the jumps by a minute succeed. The source 4 given to PlayEx is read back, and camera 0
    // has none.
    EXPECT_EQ(CallLines(run.output),
              "call SetPlayMode = 1\ncall PlayEx = 0\ncall PlayEx = 1\ncall Seek = 0\ncall Seek = 1\n"
              "call Pause = 1\ncall GetPlayState = 6\ncall Resume = 1\ncall GetPlayState = 5\n"
              "call NextMinute = 1\ncall PreMinute = 1\ncall NextFrame = 0\n"
              "call GetPlaybackSource = 4\ncall GetPlaybackSource = 0\n")
        << run.output;
    const QImage a(QString::fromStdString(first.string()));
    const QImage b(QString::fromStdString(second.string()));
    ASSERT_EQ(a.width(), 483);
    const QImage c(QString::fromStdString(third.string()));
    // The recorded clip loops too: one of two consecutive pairs differs.
    EXPECT_GT(std::max(ChangedPixels(a, b, 2, 2, 481, 361), ChangedPixels(b, c, 2, 2, 481, 361)), 50);
    // The calendar: the recorded days (UTC), then the marks of the selected day's 24 hours.
    EXPECT_TRUE(Has(run, "event EventRecordDate 1 \"" + Yesterday() + "," + DayText(0) + "\"")) << run.output;
    // The search text includes the first mark, so the first hour of the selected day must be
    // marked as recorded.
    const size_t hours = run.output.find("event EventRecordHour 1 \"1,");
    ASSERT_NE(hours, std::string::npos) << run.output;
    const std::string marks = run.output.substr(hours, run.output.find('\n', hours) - hours);
    // 23 commas separate 24 marks, one for each hour.
    EXPECT_EQ(std::count(marks.begin(), marks.end(), ','), 23) << marks;
}

// A whole-day seek holds its position until the frames come, then plays from there.
TEST_F(PlovixServer, WholeDaySeekPlaysTheRecordedDay) {
    const std::string seek = "call SeekEx $camera1 " + Yesterday();
    // The three refused seeks have an hour of 24, a minute of 60, and a camera that is not
    // playing. The wait after the last one makes sure that frames have come before the state is
    // asked.
    HostRun run = RunHost(
        hive_, "--size 483x363" +
                   Steps({"call Login 127.0.0.1 " + port_ + " admin admin", "wait EventCameraListReady 20",
                          "tree", "call SetPlayMode 2", "call PlayEx $camera1 4", seek + " 24 0 0",
                          seek + " 10 60 0", "call SeekEx $camera2 " + Yesterday() + " 10 0 0",
                          seek + " 10 20 45", "wait EventVideoSizeChange 20", "call GetPlayState $camera1"}));
    EXPECT_EQ(run.status, 0) << run.output;
    // The refused seeks must not disturb the playback that PlayEx started: the fourth seek is
    // accepted and the state is 5, playing.
    EXPECT_EQ(CallLines(run.output),
              "call SetPlayMode = 1\ncall PlayEx = 1\ncall SeekEx = 0\ncall SeekEx = 0\ncall SeekEx = 0\n"
              "call SeekEx = 1\ncall GetPlayState = 5\n")
        << run.output;
}

TEST_F(PlovixServer, ShrinkingTheGridCompactsItsCameras) {
    // With 16 panes the cameras go to the panes 2, 5, 7 and 12; pane 16 does not exist, as panes
    // count from 0. Going down to 4 panes leaves three of the cameras outside the grid, and they
    // have to move in.
    HostRun run = RunHost(hive_, "--size 483x363" + Steps({"call Login 127.0.0.1 " + port_ + " admin admin",
                                                           "wait EventCameraListReady 20",
                                                           "tree",
                                                           "call SetMediaMode 0",
                                                           "call SetLayout 5",
                                                           "call SetLayout 16",
                                                           "call PlayIndex $camera1 2",
                                                           "call PlayIndex $camera2 5",
                                                           "call PlayIndex $camera3 7",
                                                           "call PlayIndex $camera4 12",
                                                           "call PlayIndex $camera4 16",
                                                           "call SetLayout 4",
                                                           "call GetCameraIndex $camera1",
                                                           "call GetCameraIndex $camera2",
                                                           "call GetCameraIndex $camera3",
                                                           "call GetCameraIndex $camera4",
                                                           "call GetPlayingCameraCount",
                                                           "call GetActiveCamera",
                                                           "call SwapCameraIndex 0 3",
                                                           "call GetActiveCamera",
                                                           "call GetCameraIndex $camera2",
                                                           "call SetLayoutEx 3 2",
                                                           "call GetLayout",
                                                           "call GetLayoutEx @ @",
                                                           "call GetCameraIndex 0",
                                                           "call SetPlayMode 3",
                                                           "call SetPlayMode 1",
                                                           "call SetConnCount 11",
                                                           "call PlayEx $camera1 4"}));
    EXPECT_EQ(run.status, 0) << run.output;
    // Camera 1 stays in pane 2, and the others fill the free panes in the order of their old ones:
    // 5 goes to 0, 7 to 1 and 12 to 3. Swapping 0 and 3 puts $camera2 into 3, while the active
    // camera stays 4. A grid of 3 by 2 has no plain count, so GetLayout answers 0 and GetLayoutEx
    // gives the sides. The last calls are refused except SetPlayMode 1, and PlayEx belongs to
    // playback mode.
    const std::string expected =
        "call SetLayout = 0\ncall SetLayout = 1\ncall PlayIndex = 1\ncall PlayIndex = 1\ncall PlayIndex = 1\n"
        "call PlayIndex = 1\ncall PlayIndex = 0\ncall SetLayout = 1\ncall GetCameraIndex = 2\n"
        "call GetCameraIndex = 0\ncall GetCameraIndex = 1\ncall GetCameraIndex = 3\n"
        "call GetPlayingCameraCount = 4\ncall GetActiveCamera = 4\ncall SwapCameraIndex = 1\n"
        "call GetActiveCamera = 4\ncall GetCameraIndex = 3\n"
        "call SetLayoutEx = 1\ncall GetLayout = 0\ncall GetLayoutEx = 1 3 2\ncall GetCameraIndex = -1\n"
        "call SetPlayMode = 0\ncall SetPlayMode = 1\ncall SetConnCount = 0\ncall PlayEx = 0\n";
    EXPECT_EQ(CallLines(run.output), expected) << run.output;
}

// Dark pixels (text) inside a rectangle of a picture of the control.
int DarkPixels(const QImage& image, int left, int top, int right, int bottom) {
    // Right and bottom are excluded. Pure red has the grey value 87 and would count as dark, so
    // the callers start at column and row 3, inside the page's red frame.
    int dark = 0;
    for (int y = top; y < bottom; ++y) {
        for (int x = left; x < right; ++x) {
            dark += qGray(image.pixel(x, y)) < 96 ? 1 : 0;
        }
    }
    return dark;
}

TEST_F(PlovixServer, FullScreenFollowsTheFaceOnShowAndTheServerPageListsServers) {
    const fs::path empty = hive_ / "empty.png";
    const fs::path listed = hive_ / "listed.png";
    // FullScreen is a toggle and answers 1 in both directions, so IsFullScreen is asked after it.
    // The two pictures show the server page without a server and with one.
    HostRun run = RunHost(
        hive_,
        "--size 483x363" +
            Steps({"wait EventReady 5", "call IsShowServer", "call IsFullScreen", "call GetFullScreenCamera",
                   // The grid: on, off, on again; the page then takes its full screen over.
                   "call FullScreen", "call IsFullScreen", "call FullScreen", "call IsFullScreen",
                   "call FullScreen", "call SwitchShowServer 1", "call IsShowServer", "call IsFullScreen",
                   "call SwitchShowServer 7", "call IsFullScreen", "call FullScreen", "call IsFullScreen",
                   "pump 200", "shot " + empty.string(),
                   // The page back to full screen hands it to the grid when it goes.
                   "call FullScreen", "call SwitchShowServer 0", "call IsShowServer", "call IsFullScreen",
                   "call FullScreen", "call IsFullScreen", "call SwitchShowServer 1", "call IsFullScreen",
                   "call Login 127.0.0.1 " + port_ + " admin admin", "wait EventCameraListReady 20",
                   "pump 300", "shot " + listed.string(), "call GetFullScreenCamera"}));
    EXPECT_EQ(run.status, 0) << run.output;
    // Changing between grid and server page keeps the full screen state: it is still 1 after each
    // switch made in full screen, and still 0 after the switch made outside it. SwitchShowServer 7
    // answers 1 and leaves full screen on.
    const std::string expected =
        "call IsShowServer = 0\ncall IsFullScreen = 0\ncall GetFullScreenCamera = 0\n"
        "call FullScreen = 1\ncall IsFullScreen = 1\ncall FullScreen = 1\ncall IsFullScreen = 0\n"
        "call FullScreen = 1\ncall SwitchShowServer = 1\ncall IsShowServer = 1\ncall IsFullScreen = 1\n"
        "call SwitchShowServer = 1\ncall IsFullScreen = 1\ncall FullScreen = 1\ncall IsFullScreen = 0\n"
        "call FullScreen = 1\ncall SwitchShowServer = 1\ncall IsShowServer = 0\ncall IsFullScreen = 1\n"
        "call FullScreen = 1\ncall IsFullScreen = 0\ncall SwitchShowServer = 1\ncall IsFullScreen = 0\n"
        "call GetFullScreenCamera = 0\n";
    EXPECT_EQ(CallLines(run.output), expected) << run.output;

    // The page inside the control: a red frame one pixel in; without servers the logo fills it.
    const QImage before(QString::fromStdString(empty.string()));
    const QImage after(QString::fromStdString(listed.string()));
    ASSERT_EQ(before.width(), 483);
    ASSERT_EQ(after.height(), 363);
    for (const QImage* picture : {&before, &after}) {
        // The picture is 483 pixels wide with columns 0 to 482, so the columns 1 and 481 lie one
        // pixel inside the left and right edge.
        EXPECT_EQ(picture->pixel(1, 180) & 0xFFFFFF, 0xFF0000u);
        EXPECT_EQ(picture->pixel(481, 180) & 0xFFFFFF, 0xFF0000u);
        EXPECT_EQ(picture->pixel(240, 1) & 0xFFFFFF, 0xFF0000u);
    }
    // Two places of the logo with different colours, so a page filled with one colour would not
    // pass.
    EXPECT_EQ(before.pixel(241, 100) & 0xFFFFFF, 0x1F4E86u);
    EXPECT_EQ(before.pixel(241, 180) & 0xFFFFFF, 0xD8E4F0u);
    // The logged-in server's state line is written in the middle.
    EXPECT_GT(DarkPixels(after, 3, 150, 480, 210), 20);
    // Nothing dark may be left above the state line: the logo has gone, and a single server does
    // not fill the upper part.
    EXPECT_EQ(DarkPixels(after, 3, 3, 480, 120), 0);
}

// How many lines of the text are the line.
size_t CountLines(const std::string& text, const std::string& line) {
    size_t count = 0;
    for (size_t at = text.find(line + "\n"); at != std::string::npos; at = text.find(line + "\n", at + 1)) {
        // Counts a match when it starts the text or follows a newline. Without this check a line
        // that merely ends with the wanted text would be counted as well.
        count += at == 0 || text[at - 1] == '\n' ? 1 : 0;
    }
    return count;
}

TEST_F(PlovixServer, PTZPresetsAndQualityGoToTheCamera) {
    // The camera's extra information and every camera's type (with its capabilities) have arrived.
    std::vector<std::string> steps = {"call Login 127.0.0.1 " + port_ + " admin admin",
                                      "wait EventCameraListReady 20",
                                      "tree",
                                      "wait EventCameraMSExInfo 20",
                                      "wait EventCameraType 20",
                                      "wait EventCameraType 20",
                                      "wait EventCameraType 20",
                                      "wait EventCameraType 20"};
    // The first PTZControl runs before SetPTZSpeed, so the defaults show before and after the
    // change. Calls that must be refused are mixed in: unknown commands, camera 0, preset 0 and
    // camera 999. The null output stands last, where its failure cannot affect another step.
    const std::vector<std::string> calls = {"call GetPreset $camera1",
                                            "wait EventGetPreset 20",
                                            "call PTZControl $camera1 5 0 0",
                                            "call SetPTZSpeed 250 0",
                                            "call PTZControl $camera1 4 0 0",
                                            "call PTZControl $camera1 16 0 0",
                                            "call PTZControl $camera1 12 0 0",
                                            "call PTZControl 0 11 0 0",
                                            "call GotoPreset $camera1 0",
                                            "call GotoPreset $camera1 3",
                                            "call SwitchAutoScan $camera1 1",
                                            "call SwitchAutoScan $camera1 2",
                                            "call GetQuality $camera1 @ @ @",
                                            "call GetRecordQualityEx $camera1",
                                            "call GetQualityEx 0",
                                            "call SetQuality $camera1 15 7 512",
                                            "call SetQuality 999 15 7 512",
                                            "call AppendPlay $camera1",
                                            "wait EventVideoSizeChange 20",
                                            "call Flip $camera1",
                                            "call PTZControl $camera1 2 30 70",
                                            "call SetPlayMode 2",
                                            "call PTZControl $camera1 5 0 0",
                                            "call GetRecordQuality $camera1 @ @null @"};
    steps.insert(steps.end(), calls.begin(), calls.end());
    // The window is needed here, because a control without one knows no camera.
    HostRun run = RunHost(hive_, "--size 483x363" + Steps(steps));
    // Only the last step fails: a null output.
    EXPECT_EQ(run.status, 1) << run.output;
    EXPECT_TRUE(Has(run, "call GetRecordQuality failed hr=0x80004003")) << run.output;
    // The camera has no preset stored yet, and the empty list is reported as number -1 with an
    // empty name.
    EXPECT_TRUE(Has(run, "event EventGetPreset 1 -1 \"\"")) << run.output;
    // The simulated camera pans, tilts, zooms and keeps presets; it has no focus pair (12) and there is
    // no command 16. The quality answered at login is the clip's: 400 kbit/s, CIF (resolution 3, the
    // list's 4), 25 fps.
    EXPECT_NE(Calls(run).find("call GetPreset = 1\n"
                              "call PTZControl = 1\ncall SetPTZSpeed = 1\ncall PTZControl = 1\n"
                              "call PTZControl = 0\ncall PTZControl = 0\ncall PTZControl = 0\n"
                              "call GotoPreset = 0\ncall GotoPreset = 1\n"
                              "call SwitchAutoScan = 1\ncall SwitchAutoScan = 1\n"
                              "call GetQuality = 1 25 4 400\ncall GetRecordQualityEx = \"25,4,400\"\n"
                              "call GetQualityEx = \"0,0,0\"\ncall SetQuality = 1\ncall SetQuality = 0\n"
                              "call AppendPlay = 1\ncall Flip = 1\ncall PTZControl = 1\n"
                              "call SetPlayMode = 1\ncall PTZControl = 0\n"),
              std::string::npos)
        << run.output;
    // Speeds 0 take the defaults (40, then 100 and 1 after SetPTZSpeed 250 0); a preset is gone to
    // after a stop; start 2 stops the scan; the flipped picture's up is the camera's down; the frame
    // rate of 15 follows the camera's 25-frame ladder.
    const std::string log = PtzTextWith("ptz camera=1 code=7 pan=30 tilt=70");
    // The seven lines must follow each other directly in the log, which shows that the refused
    // calls in between sent nothing. SetPTZSpeed 250 0 is stored clamped, hence pan=100 and tilt=1
    // in the second line.
    EXPECT_NE(log.find("ptz camera=1 code=5 pan=40 tilt=40\nptz camera=1 code=4 pan=100 tilt=1\n"
                       "ptz camera=1 code=11 pan=0 tilt=0\npreset camera=1 code=16 number=3 name=\n"
                       "preset camera=1 code=18 number=0 name=\npreset camera=1 code=19 number=0 name=\n"
                       "quality camera=1 bitrate=512 resolution=7 fps=12\n"),
              std::string::npos)
        << log;
    // Asked by the page, then by the control when the camera became the active one.
    EXPECT_EQ(CountLines(log, "preset camera=1 code=17 number=0 name="), 2u) << log;
    // Nothing moves in playback.
    EXPECT_EQ(CountLines(log, "ptz camera=1 code=5 pan=100 tilt=1"), 0u) << log;
}

TEST_F(PlovixServer, TheServerPageHasOneLinePerTopLevelServer) {
    SimServer::SimOptions options;
    options.cameras = 1;
    options.offerUdp = false;
    // A second server of its own with one camera; it gets another port, so the control sees a
    // different server at the same address.
    SimServer::CSimServer second(options);
    std::string error;
    ASSERT_TRUE(second.Start(error)) << error;
    const fs::path one = hive_ / "one.png";
    const fs::path two = hive_ / "two.png";
    // The server page is shown before the first login. Each login is followed by its own wait for
    // the camera list, and 300 ms leave time to repaint before the picture.
    HostRun run =
        RunHost(hive_, "--size 483x363" +
                           Steps({"call SwitchShowServer 1", "call Login 127.0.0.1 " + port_ + " admin admin",
                                  "wait EventCameraListReady 20", "pump 300", "shot " + one.string(),
                                  "call Login 127.0.0.1 " + std::to_string(second.Port()) + " admin admin",
                                  "wait EventCameraListReady 20", "pump 300", "shot " + two.string()}));
    // Stopped as soon as the host has finished; the pictures are already on disk.
    second.Stop();
    EXPECT_EQ(run.status, 0) << run.output;
    // Rows of the page that carry text: a second server adds a second line below the first.
    auto textRows = [](const QImage& image) {
        // Tests one pixel row at a time and counts it once, however much text it carries. Two
        // servers side by side on one line would therefore give no more rows than one.
        int rows = 0;
        for (int y = 3; y < image.height() - 3; ++y) {
            rows += DarkPixels(image, 3, y, image.width() - 3, y + 1) > 0 ? 1 : 0;
        }
        return rows;
    };
    const int single = textRows(QImage(QString::fromStdString(one.string())));
    const int both = textRows(QImage(QString::fromStdString(two.string())));
    // Makes sure there is a line at all; with 0 rows the comparison below would mean little.
    EXPECT_GT(single, 5);
    // A second line of the same height roughly doubles the rows. Half as many again is enough,
    // since the letters in the two lines differ: 10 rows for one server ask for more than 15 with
    // two.
    EXPECT_GT(both, single * 3 / 2);
}

TEST_F(PlovixServer, KeyboardArrowsSteerTheActiveCamera) {
    // The pane is clicked before the first key. Left is held for 1.3 seconds, long enough to speed
    // up, and Up is added while Left is still down. The later movements are shorter than half a
    // second, so they stay at the starting speed.
    HostRun run = RunHost(
        hive_, "--size 483x363" +
                   Steps({"call Login 127.0.0.1 " + port_ + " admin admin", "wait EventCameraListReady 20",
                          "tree", "call Play $camera1", "wait EventVideoSizeChange 20",
                          "call SwitchKeyboardPTZ 1", "call SwitchKeyboardPTZ 1", "call IsKeyboardPTZEnable",
                          "mouse down 100 100", "mouse up 100 100", "key down LEFT", "pump 1300",
                          "key down UP", "pump 200", "key up UP", "key up LEFT",
                          // A mirrored pane turns Left into right; Ctrl stops until it is released.
                          "call Mirror $camera1", "key down LEFT", "pump 200", "key down CONTROL", "pump 700",
                          "key up CONTROL", "key up LEFT",
                          // Another active camera ($camera2 is the tree's second, the server's third): the
                          // first stops before the second moves.
                          "call AppendPlay $camera2", "call SetActiveCamera $camera1", "key down DOWN",
                          "call SetActiveCamera $camera2", "key up DOWN", "call SwitchKeyboardPTZ 0"}));
    EXPECT_EQ(run.status, 0) << run.output;
    // Switching on what is already on answers 0 and changes nothing, as the getter shows.
    EXPECT_NE(Calls(run).find(
                  "call SwitchKeyboardPTZ = 1\ncall SwitchKeyboardPTZ = 0\ncall IsKeyboardPTZEnable = 1\n"),
              std::string::npos)
        << run.output;
    // The held Left speeds up by 6 (the page's 40 / 6) each half second; the rest is exact.
    std::vector<int> ramp;
    // Keeps the movement lines alone: the preset request the control makes for an active camera
    // would otherwise stand between them.
    const std::vector<std::string> moves =
        Ptz([](const std::string& line) { return line.compare(0, 4, "ptz ") == 0; }, ramp);
    // Code 11 is the stop, and it comes before each change of direction. Up pressed with Left held
    // gives code 1; releasing Up brings back Left, code 4. In the mirrored pane Left is sent as 5,
    // once before Ctrl and once after it. The last two pairs show Down moving from camera 1 to
    // camera 3.
    EXPECT_EQ(moves, (std::vector<std::string>{
                         "ptz camera=1 code=4 pan=10 tilt=10", "ptz camera=1 code=11 pan=0 tilt=0",
                         "ptz camera=1 code=1 pan=10 tilt=10", "ptz camera=1 code=11 pan=0 tilt=0",
                         "ptz camera=1 code=4 pan=10 tilt=10", "ptz camera=1 code=11 pan=0 tilt=0",
                         "ptz camera=1 code=5 pan=10 tilt=10", "ptz camera=1 code=11 pan=0 tilt=0",
                         "ptz camera=1 code=5 pan=10 tilt=10", "ptz camera=1 code=11 pan=0 tilt=0",
                         "ptz camera=1 code=7 pan=10 tilt=10", "ptz camera=1 code=11 pan=0 tilt=0",
                         "ptz camera=3 code=7 pan=10 tilt=10", "ptz camera=3 code=11 pan=0 tilt=0"}))
        << run.output;
    // 1.3 seconds allow about two steps, 16 and 22; the check accepts a different number of steps
    // but no wrong speed.
    EXPECT_TRUE(IsDefaultRamp(ramp)) << run.output;
}

// A movement, a position set or another position command (online class 16) of the server's log.
bool IsSteering(const std::string& line) {
    // The log writes the class in hexadecimal, so the 10 searched for here is class 16. Preset and
    // quality lines are left out.
    return line.compare(0, 4, "ptz ") == 0 || line.compare(0, 9, "position ") == 0 ||
           line.find(" class=10 ") != std::string::npos;
}

// The same server and host, but with cameras for which the control offers position commands.
class PlovixPositioning : public PlovixServer {
protected:
    void SetUp() override {
        // Must come before the base SetUp, which copies the flag into the server's options.
        positioning_ = true;
        PlovixServer::SetUp();
    }
};

TEST_F(PlovixPositioning, OverlayPadAndDragSteerTheCamera) {
    const fs::path shot = hive_ / "overlay.png";
    // On the one pane of a 483 x 363 control: the pad's left button (top right), the zoom button,
    // the position toggle and the back button (bottom left); the drag ends 160 x 120 pixels from
    // where it began.
    HostRun run = RunHost(
        hive_, "--size 483x363" +
                   Steps({"call Login 127.0.0.1 " + port_ + " admin admin", "wait EventCameraListReady 20",
                          "tree", "call Play $camera1", "wait EventVideoSizeChange 20",
                          // Switched off, the pane has its centre alone.
                          "mouse down 436 28", "mouse up 436 28", "call SwitchPTZPosControl 1",
                          "call SwitchPTZPosControl 1", "call IsPTZPosControlEnable", "mouse down 436 28",
                          "pump 1200", "mouse up 436 28", "mouse down 32 351", "mouse down 240 180",
                          "pump 100", "mouse move 400 300", "pump 100", "shot " + shot.string(),
                          "mouse up 400 300", "pump 1000",  // The zoom popup sits under the pane's
                                                            // bottom-left corner: it asks for the zoom alone,
                          // and OK with the camera's own zoom sends nothing.
                          "mouse down 11 351", "pump 1000", "mouse down 70 428", "mouse up 70 428",
                          "pump 200", "mouse down 50 351", "pump 300", "mouse down 50 351", "pump 300"}));
    EXPECT_EQ(run.status, 0) << run.output;
    // Switching the position control on twice answers 1 both times, unlike SwitchKeyboardPTZ,
    // where the second call answers 0.
    EXPECT_NE(Calls(run).find("call SwitchPTZPosControl = 1\ncall SwitchPTZPosControl = 1\n"
                              "call IsPTZPosControlEnable = 1\n"),
              std::string::npos)
        << run.output;
    // The held button speeds up by 6 each half second; the position query, the move to the dragged
    // rectangle, the zoom popup's query and, from the back button once, the move back follow.
    std::vector<int> ramp;
    const std::vector<std::string> commands = Ptz(IsSteering, ramp);
    // The click made before the control was switched on sent nothing, so the list begins with the
    // later one. The last digit of the word matches the mask: 7 for pan, tilt and zoom, 4 for zoom
    // alone. Two presses of the back button give one move, because the drag left a single step to
    // go back to.
    EXPECT_EQ(commands,
              (std::vector<std::string>{
                  "ptz camera=1 code=4 pan=10 tilt=10", "ptz camera=1 code=11 pan=0 tilt=0",
                  "online camera=1 class=10 word=30080007",
                  "position camera=1 mask=7 pan=106814 tilt=1379 zoom=100",
                  "online camera=1 class=10 word=30080004", "position camera=1 mask=7 pan=0 tilt=0 zoom=0"}))
        << run.output;
    EXPECT_TRUE(IsDefaultRamp(ramp)) << run.output;
    // The drag's red frame is drawn over the picture.
    QImage image(QString::fromStdString(shot.string()));
    // Stops before pixels of a picture that was not saved are read.
    ASSERT_FALSE(image.isNull());
    int red = 0;
    // The area holds the whole drag from (240, 180) to (400, 300) and leaves out the pad at the
    // top, the buttons at the bottom and the border of the pane.
    for (int y = 60; y < 340; ++y) {
        for (int x = 10; x < 470; ++x) {
            red += image.pixel(x, y) == qRgb(255, 0, 0) ? 1 : 0;
        }
    }
    // The outline of a 160 x 120 rectangle has about 2 x (160 + 120) = 560 pixels, so 400 leaves
    // room for parts drawn over or blended.
    EXPECT_GT(red, 400);
}

TEST_F(PlovixPositioning, PadButtonsSendTheirDirectionsAndTheCentreOpensTheDigitalZoom) {
    // The pad in the top right corner of the one pane: up, centre, right and down around the left
    // button at (436, 28), 18 pixels apart. Each click is a press and a release; the centre opens the
    // digital zoom, which the page cancels (a press fails when no dialog is open).
    const struct {
        const char* name;
        int x, y;
    } pad[] = {{"up", 454, 10}, {"right", 472, 28}, {"down", 454, 46}};
    // The steps are put together in a loop because the same clicks run twice, first with the
    // position control off and then with it on.
    std::vector<std::string> steps = {"call Login 127.0.0.1 " + port_ + " admin admin",
                                      "wait EventCameraListReady 20", "tree", "call Play $camera1",
                                      "wait EventVideoSizeChange 20"};
    // Switched off first: the centre alone is there.
    for (bool enabled : {false, true}) {
        if (enabled) {
            steps.push_back("call SwitchPTZPosControl 1");
        }
        for (const auto& button : pad) {
            const std::string at = std::to_string(button.x) + " " + std::to_string(button.y);
            // The 100 ms separate the clicks; they are far shorter than the half second after
            // which a held button speeds up.
            steps.insert(steps.end(), {"mouse down " + at, "mouse up " + at, "pump 100"});
        }
        // The centre is pressed in both passes, and each time the dialog it opens is cancelled
        // with button 2, the standard number of Cancel, before the next clicks.
        steps.insert(steps.end(), {"mouse down 454 28", "pump 500", "press 2", "pump 200"});
    }
    HostRun run = RunHost(hive_, "--size 483x363" + Steps(steps));
    EXPECT_EQ(run.status, 0) << run.output;
    std::vector<int> ramp;
    // Three buttons give three pairs of movement and stop, although they were clicked in both
    // passes: those of the first pass sent nothing. The centre sends nothing in either.
    EXPECT_EQ(
        Ptz(IsSteering, ramp),
        (std::vector<std::string>{"ptz camera=1 code=2 pan=10 tilt=10", "ptz camera=1 code=11 pan=0 tilt=0",
                                  "ptz camera=1 code=5 pan=10 tilt=10", "ptz camera=1 code=11 pan=0 tilt=0",
                                  "ptz camera=1 code=7 pan=10 tilt=10", "ptz camera=1 code=11 pan=0 tilt=0"}))
        << run.output;
    size_t presses = 0;
    // Counts the echoed press steps, one for each pass. The limit ends the search at 3, which
    // already differs from the expected 2.
    for (size_t at = run.output.find("press 2\n"); at != std::string::npos && presses < 3;
         at = run.output.find("press 2\n", at + 1)) {
        ++presses;
    }
    EXPECT_EQ(presses, 2u) << run.output;
}

TEST_F(PlovixPositioning, EachZoomChangeLeavesABackStepToTheZoomBefore) {
    // On the one pane of a 483 x 363 control, in position mode: a drag (the camera then knows its
    // zoom), then the zoom popup twice, its slider moved to 3.0 and then 5.0 times and OK; then the
    // back button four times.
    std::vector<std::string> steps = {"call Login 127.0.0.1 " + port_ + " admin admin",
                                      "wait EventCameraListReady 20",
                                      "tree",
                                      "call Play $camera1",
                                      "wait EventVideoSizeChange 20",
                                      "call SwitchPTZPosControl 1",
                                      "mouse down 32 351",
                                      "mouse down 240 180",
                                      "pump 100",
                                      "mouse move 400 300",
                                      "pump 100",
                                      "mouse up 400 300",
                                      "pump 1000"};
    // The slider counts in hundredths, so 300 is 3.0 times. The pause of a second after the click
    // lets the popup ask the camera for its zoom before the slider is moved.
    for (const char* zoom : {"300", "500"}) {
        steps.insert(steps.end(), {"mouse down 11 351", "pump 1000", std::string("slide 1014 ") + zoom,
                                   "press 1", "pump 300"});
    }
    // One press more than there are changes to take back, to see that the button disappears after
    // the last one.
    for (int back = 0; back < 4; ++back) {
        steps.insert(steps.end(), {"mouse down 50 351", "pump 300"});
    }
    HostRun run = RunHost(hive_, "--size 483x363" + Steps(steps));
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_NE(run.output.find("slide 1014 300\npress 1\n"), std::string::npos) << run.output;
    std::vector<int> ramp;
    const std::vector<std::string> commands = Ptz(IsSteering, ramp);
    // The drag gives a query and a set, each of the two popups the same, and the back button three
    // sets: 2 + 4 + 3 = 9. The assertion guards the indexes used below.
    ASSERT_EQ(commands.size(), 9u) << testing::PrintToString(commands) << run.output;
    // The drag moves from the camera's first position; each popup asks for the zoom alone.
    EXPECT_EQ(commands[0], "online camera=1 class=10 word=30080007");
    // The pan and tilt the drag arrives at are not compared here; what matters is the zoom, which
    // the third step back must be checked against.
    const std::string dragSet = "position camera=1 mask=7 pan=";
    EXPECT_EQ(commands[1].compare(0, dragSet.size(), dragSet), 0) << commands[1];
    // Cuts " zoom=N" from the end of the line, to be put into the expected text as it is. The
    // zooms run from 0 over this one to 300 and 500, so going back must give 300, then this one,
    // then 0.
    const std::string dragZoom = commands[1].substr(commands[1].rfind(" zoom="));
    // The drag has to change the zoom; otherwise the step back to it could not be told from the
    // step back to the start.
    EXPECT_NE(dragZoom, " zoom=0");
    // Back goes to the zoom before each change, newest first, then to where the drag began; the
    // fourth press finds the button gone.
    EXPECT_EQ(std::vector<std::string>(commands.begin() + 2, commands.end()),
              (std::vector<std::string>{
                  "online camera=1 class=10 word=30080004", "position camera=1 mask=4 pan=0 tilt=0 zoom=300",
                  "online camera=1 class=10 word=30080004", "position camera=1 mask=4 pan=0 tilt=0 zoom=500",
                  "position camera=1 mask=4 pan=0 tilt=0 zoom=300",
                  "position camera=1 mask=4 pan=0 tilt=0" + dragZoom,
                  "position camera=1 mask=7 pan=0 tilt=0 zoom=0"}))
        << run.output;
}

TEST_F(PlovixPositioning, PlaybackHasNoPTZButtons) {
    // Clicks where the live pane has its pad and toggle reach no button.
    HostRun run = RunHost(
        hive_, "--size 483x363" +
                   Steps({"call Login 127.0.0.1 " + port_ + " admin admin", "wait EventCameraListReady 20",
                          "tree", "call SetPlayMode 2", "call SwitchPTZPosControl 1",
                          "call PlayEx $camera1 4", "call Seek $camera1 " + Yesterday() + " 10 0 0",
                          "wait EventVideoSizeChange 20", "mouse down 436 28", "mouse up 436 28",
                          "mouse down 32 351", "mouse up 32 351", "pump 600"}));
    EXPECT_EQ(run.status, 0) << run.output;
    std::vector<int> ramp;
    // Not even a start or a stop may reach the server, and the 600 ms at the end of the run would
    // have let a held button repeat.
    EXPECT_EQ(Ptz(IsSteering, ramp), std::vector<std::string>()) << run.output;
    EXPECT_TRUE(ramp.empty());
}

}  // namespace
