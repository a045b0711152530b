#pragma once
// Real encoded video frames for storvexctl: a moving test picture through libavcodec.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

struct EncodedFrame {
    std::vector<uint8_t> data;
    bool key;
};

class FrameGenerator {
public:
    // codec "mpeg4" or "h264"; a key frame every `gop` frames.
    FrameGenerator(const std::string& codec, int width, int height, int fps, int gop);
    ~FrameGenerator();
    FrameGenerator(const FrameGenerator&) = delete;
    FrameGenerator& operator=(const FrameGenerator&) = delete;

    bool Ok() const { return ok_; }
    const std::string& Error() const { return error_; }
    // Encodes the next picture; the encoder may hold frames back, so every call returns what came
    // out (possibly nothing). Flush drains the rest.
    std::vector<EncodedFrame> Next();
    std::vector<EncodedFrame> Flush();

private:
    std::vector<EncodedFrame> Drain();

    struct State;
    std::unique_ptr<State> state_;
    bool ok_ = false;
    std::string error_;
    int64_t index_ = 0;
};
