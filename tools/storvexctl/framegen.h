#pragma once
// Real encoded video frames for storvexctl: a moving test picture through libavcodec.
//
// The generator is a module of its own, loaded only by the verb that records: the other verbs
// (search above all, which scripts call often) then start without libavcodec and the hundred
// libraries it brings.
#include <cstdint>
#include <string>
#include <vector>

struct EncodedFrame {
    std::vector<uint8_t> data;
    bool key;
};

class IFrameGenerator {
public:
    virtual ~IFrameGenerator() = default;
    virtual bool Ok() const = 0;
    virtual const std::string& Error() const = 0;
    // Encodes the next picture; the encoder may hold frames back, so every call returns what came
    // out (possibly nothing). Flush drains the rest.
    virtual std::vector<EncodedFrame> Next() = 0;
    virtual std::vector<EncodedFrame> Flush() = 0;
};

// The module's file (in the program folder) and its one export: codec "mpeg4" or "h264"; a key
// frame every `gop` frames. The caller deletes the generator.
inline constexpr wchar_t kFrameGeneratorModule[] = L"libstorvexctl-framegen.so";
inline constexpr char kCreateFrameGenerator[] = "CreateFrameGenerator";
using CreateFrameGeneratorFn = IFrameGenerator* (*)(const char* codec, int width, int height, int fps,
                                                    int gop);
