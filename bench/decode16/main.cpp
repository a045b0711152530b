// decode16-bench: 16 CIF clips (8 MPEG-4, 8 H.264, 25 fps) written as files, then every frame
// pushed through 16 of our decode pipelines (decode, scale to 320 x 240), against one
// `ffmpeg -threads 1` process decoding and scaling the same files. The CPU time of each side and
// their ratio are printed last.
// decode16-bench [--short | --seconds S] [--ffmpeg PATH] [--dir FOLDER]
#include <unistd.h>

#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "bench/common/bench.h"
#include "media/viewer/component/DecodePipeline.h"
#include "tools/simserver/SimMedia.h"

namespace {

constexpr int kStreams = 16;
constexpr int kWidth = 352;
constexpr int kHeight = 288;
constexpr int kFps = 25;
constexpr int kOutWidth = 320;
constexpr int kOutHeight = 240;
// How many frames a stream may have queued: the pipelines drop frames beyond their queue.
constexpr int kInFlight = 8;

struct Stream {
    std::string codec;
    std::string path;
    SimServer::SimVideoClip clip;
};

// Counts the pictures of one pipeline so that the pusher keeps a bounded number in flight.
struct PictureCount {
    std::mutex lock;
    std::condition_variable changed;
    long pictures = 0;

    void Add() {
        std::lock_guard<std::mutex> guard(lock);
        ++pictures;
        changed.notify_all();
    }
    // False when the pipeline stopped making pictures (a bound of 10 s without one).
    bool WaitFor(long count) {
        std::unique_lock<std::mutex> guard(lock);
        return changed.wait_for(guard, std::chrono::seconds(10), [&] { return pictures >= count; });
    }
};

double RunOurs(std::vector<Stream>& streams, long& frames, long& pictures) {
    const double before = bench::ProcessCpu();
    std::vector<std::unique_ptr<PictureCount>> counts;
    std::vector<std::unique_ptr<CDecodePipeline>> pipelines;
    for (const Stream& s : streams) {
        counts.push_back(std::make_unique<PictureCount>());
        PictureCount* count = counts.back().get();
        pipelines.push_back(std::make_unique<CDecodePipeline>([count] { count->Add(); }));
        CDecodePipeline& pipeline = *pipelines.back();
        pipeline.SetCodec(s.codec == "mpeg4" ? 0 : 3);  // raw MPEG-4, raw H.264
        pipeline.SetOutputSize(kOutWidth, kOutHeight);
    }
    frames = 0;
    const size_t length = streams[0].clip.frames.size();
    for (size_t i = 0; i < length; ++i) {
        for (size_t k = 0; k < streams.size(); ++k) {
            const SimServer::SimVideoFrame& f = streams[k].clip.frames[i];
            // Each frame gives one picture: the pusher stays at most kInFlight ahead.
            counts[k]->WaitFor(static_cast<long>(i) - kInFlight);
            pipelines[k]->Push(f.data.data(), static_cast<int>(f.data.size()), f.key);
            ++frames;
        }
    }
    pictures = 0;
    for (size_t k = 0; k < streams.size(); ++k) {
        counts[k]->WaitFor(static_cast<long>(length));
        pictures += counts[k]->pictures;
    }
    pipelines.clear();
    return bench::ProcessCpu() - before;
}

// One ffmpeg process decoding every file with one thread, scaling each to the same size and pixel
// format as ours, into the null muxer. Negative when it cannot run.
double RunFFmpeg(const std::string& ffmpeg, const std::vector<Stream>& streams) {
    std::vector<std::string> args = {ffmpeg, "-hide_banner", "-loglevel", "error", "-nostdin"};
    for (const Stream& s : streams) {
        args.insert(args.end(), {"-threads", "1", "-f", s.codec == "mpeg4" ? "m4v" : "h264", "-i", s.path});
    }
    for (size_t k = 0; k < streams.size(); ++k) {
        args.insert(args.end(), {"-map", std::to_string(k) + ":v", "-threads", "1", "-vf",
                                 "scale=" + std::to_string(kOutWidth) + ":" + std::to_string(kOutHeight),
                                 "-pix_fmt", "bgra", "-f", "null", "-"});
    }
    bench::Sample run;
    return bench::RunProgram(std::move(args), run) ? run.cpu : -1;
}

}  // namespace

int main(int argc, char** argv) {
    bench::FFmpegOptions options;
    options.seconds = 10;
    if (!bench::ParseFFmpegOptions(argc, argv, "decode16-bench", 600, options))
        return 2;
    // CI's run: one second of each clip.
    const int seconds = options.quick ? 1 : options.seconds;
    const std::string& ffmpeg = options.ffmpeg;
    const std::string& dir = options.dir;
    std::vector<Stream> streams(kStreams);
    const std::string prefix = dir + "/decode16-" + std::to_string(getpid()) + "-";
    for (int k = 0; k < kStreams; ++k) {
        Stream& s = streams[static_cast<size_t>(k)];
        s.codec = k < kStreams / 2 ? "mpeg4" : "h264";
        s.path = prefix + std::to_string(k) + (s.codec == "mpeg4" ? ".m4v" : ".h264");
        std::string error;
        if (!SimServer::EncodeClip(s.codec, kWidth, kHeight, kFps, seconds * kFps,
                                   static_cast<uint32_t>(k + 1), s.clip, error)) {
            fprintf(stderr, "decode16-bench: cannot encode a %s clip: %s\n", s.codec.c_str(), error.c_str());
            return 1;
        }
        std::ofstream file(s.path, std::ios::binary);
        for (const SimServer::SimVideoFrame& f : s.clip.frames)
            file.write(reinterpret_cast<const char*>(f.data.data()),
                       static_cast<std::streamsize>(f.data.size()));
        if (!file) {
            fprintf(stderr, "decode16-bench: cannot write %s\n", s.path.c_str());
            return 1;
        }
    }
    long frames = 0;
    long pictures = 0;
    const double ours = RunOurs(streams, frames, pictures);
    const double theirs = RunFFmpeg(ffmpeg, streams);
    for (const Stream& s : streams)
        unlink(s.path.c_str());
    if (pictures < frames) {
        fprintf(stderr, "decode16-bench: %ld of %ld frames decoded\n", pictures, frames);
        return 1;
    }
    if (theirs <= 0) {
        fprintf(stderr, "decode16-bench: %s did not run\n", ffmpeg.c_str());
        return 1;
    }
    printf("streams=%d frames=%ld ours_cpu=%.2fs ffmpeg_cpu=%.2fs ratio=%.2f\n", kStreams, frames, ours,
           theirs, ours / theirs);
    return 0;
}
