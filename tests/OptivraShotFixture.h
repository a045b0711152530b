#pragma once
// What the tests of optivra-shot share: the simulated server, a fresh folder per test with the
// program's settings store, the fields of the lines the steps print, and ffprobe's reading of a file.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QByteArray>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "tests/ChildProcess.h"

namespace zelk_test {

namespace fs = std::filesystem;

// The simulated server with 4 cameras on a free loopback port.
inline const std::vector<std::string> kServerArgs = {
    ZELK_SIMSERVER_PATH, "--port", "0", "--cameras", "4", "--user", "admin", "--password", "admin"};

// The port the started server announces; 0 when it did not start or say so.
inline unsigned ListeningPort(Child& server) {
    unsigned port = 0;
    if (!server.Started() ||
        !server.ReadUntil([&] { return server.Out().find('\n') != std::string::npos; }, 10000) ||
        sscanf(server.Out().c_str(), "simserver listening on 127.0.0.1:%u", &port) != 1)
        return 0;
    return port;
}

// Each test runs in a fresh home of its own (HOME and the XDG folders below the test's folder), where
// the program keeps its settings, lists and registry unless --config names another folder, on a
// machine without data disks (an empty drive table): whatever goes to the first drive stays there.
class OptivraShot : public ::testing::Test {
protected:
    void SetUp() override {
        root_ = fs::temp_directory_path() / ("optivra_shot_" + std::to_string(getpid()));
        fs::create_directories(root_ / "run");
        fs::permissions(root_ / "run", fs::perms::owner_all, fs::perm_options::replace);
        home_ = root_ / "home";
        fs::create_directories(home_);
        const std::pair<const char*, fs::path> folders[] = {
            {"XDG_RUNTIME_DIR", root_ / "run"},     {"HOME", home_},
            {"XDG_CONFIG_HOME", home_ / ".config"}, {"XDG_DATA_HOME", home_ / ".local" / "share"},
            {"XDG_CACHE_HOME", home_ / ".cache"},   {"OPTIVRA_MOUNTS", "/dev/null"}};
        for (const auto& [name, folder] : folders) {
            const char* old = getenv(name);
            saved_.emplace_back(name, old != nullptr ? std::optional<std::string>(old) : std::nullopt);
            setenv(name, folder.c_str(), 1);
        }
    }
    void TearDown() override {
        for (const auto& [name, value] : saved_) {
            if (value)
                setenv(name.c_str(), value->c_str(), 1);
            else
                unsetenv(name.c_str());
        }
        fs::remove_all(root_);
    }
    // Downloads go to a record folder of the test's own, set in the settings store beforehand with
    // the record policy (2 records in a cycle).
    void StoreRecordPath(const fs::path& records, int policy = 1) {
        fs::create_directories(root_ / "config" / "Optivra-11Cfg");
        const std::string settings = "<localsettings>\n<RecordPath value=\"" + records.string() +
                                     "\" />\n<RecordPolicy value=\"" + std::to_string(policy) +
                                     "\" />\n</localsettings>\n";
        std::ofstream store(root_ / "config" / "Optivra-11Cfg" / "Optivra-11Cfg.cfg", std::ios::binary);
        store << QByteArray::fromStdString(settings).toBase64().toStdString();
    }
    // optivra-shot on the test's settings store, logged in as admin to the simulated server on
    // `port`, then `steps`; `options` come before the login.
    std::vector<std::string> LoggedInShot(unsigned port, const std::vector<std::string>& steps,
                                          const std::vector<std::string>& options = {}) const {
        std::vector<std::string> args = {ZELK_OPTIVRA_SHOT_PATH, "--config", (root_ / "config").string()};
        args.insert(args.end(), options.begin(), options.end());
        args.insert(args.end(), {"login", "127.0.0.1:" + std::to_string(port), "admin", "admin"});
        args.insert(args.end(), steps.begin(), steps.end());
        return args;
    }
    fs::path root_;
    fs::path home_;
    std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

// The day (YYYYMMDD) and hour of a moment on the local calendar, which the server's records follow.
inline std::string LocalDay(time_t t) {
    struct tm parts {};
    localtime_r(&t, &parts);
    char text[32];
    std::snprintf(text, sizeof text, "%04d%02d%02d", parts.tm_year + 1900, parts.tm_mon + 1, parts.tm_mday);
    return text;
}

inline int LocalHour(time_t t) {
    struct tm parts {};
    localtime_r(&t, &parts);
    return parts.tm_hour;
}

// The value after "name=" up to the next of `ends` (a blank or the line end unless told).
inline std::string Field(const std::string& text, const std::string& name, const char* ends = " \n") {
    const size_t at = text.find(name + "=");
    if (at == std::string::npos)
        return {};
    const size_t begin = at + name.size() + 1;
    return text.substr(begin, text.find_first_of(ends, begin) - begin);
}

// The paths of a comma-separated list that end in `extension`.
inline std::vector<std::string> FilesEndingIn(const std::string& files, const std::string& extension) {
    std::vector<std::string> found;
    for (size_t at = 0; at <= files.size();) {
        const size_t comma = std::min(files.find(',', at), files.size());
        if (fs::path(files.substr(at, comma - at)).extension() == extension)
            found.push_back(files.substr(at, comma - at));
        at = comma + 1;
    }
    return found;
}

// A video file's first stream as ffprobe reads it.
struct ProbedVideo {
    std::string tag;
    int width = 0;
    int height = 0;
    int frames = 0;
    double fps = 0;
};

// False when ffprobe does not read the file; `error` then says why.
inline bool ProbeVideo(const std::string& path, ProbedVideo& video, std::string& error) {
    Child probe({"ffprobe", "-v", "error", "-select_streams", "v:0", "-show_entries",
                 "stream=codec_tag_string,width,height,nb_frames,r_frame_rate", "-of", "csv=p=0", path});
    if (!probe.Started()) {
        error = "ffprobe (package ffmpeg) is needed";
        return false;
    }
    if (probe.Wait(30000) != 0) {
        error = probe.Err();
        return false;
    }
    char tag[8] = {};
    unsigned rate = 0, base = 0;
    if (sscanf(probe.Out().c_str(), "%4[^,],%d,%d,%u/%u,%d", tag, &video.width, &video.height, &rate, &base,
               &video.frames) != 6 ||
        base == 0) {
        error = "unread: " + probe.Out();
        return false;
    }
    video.tag = tag;
    video.fps = double(rate) / base;
    return true;
}

// The frames of a file's video that decode with `decoder` (named, as the tagged AVI form needs) to
// whole pictures of that size; -1 when ffmpeg fails.
inline int DecodedPictures(const std::string& path, int width, int height, const char* decoder = "mpeg4") {
    // Every decoded picture is counted as it comes, none dropped or repeated to fit a rate.
    Child decode({"ffmpeg", "-v", "error", "-c:v", decoder, "-i", path, "-an", "-fps_mode", "passthrough",
                  "-f", "framecrc", "-"});
    if (!decode.Started() || decode.Wait(60000) != 0)
        return -1;
    int decoded = 0;
    std::istringstream lines(decode.Out());
    for (std::string line; std::getline(lines, line);) {
        int stream = -1, size = 0;
        long dts = 0, pts = 0, duration = 0;
        if (sscanf(line.c_str(), "%d, %ld, %ld, %ld, %d", &stream, &dts, &pts, &duration, &size) == 5 &&
            stream == 0 && size == width * height * 3 / 2)
            ++decoded;
    }
    return decoded;
}

}  // namespace zelk_test
