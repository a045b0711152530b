#pragma once
// Turns one camera's media frames into AVI files. The owner creates one process per file and
// releases it to close the file; the process asks for a split through its sink.
#include <cstdint>

class IZelkAVISink {
public:
    // The current file must end: the picture size, frame rate or audio rate changed, or a size or
    // duration limit was reached. The sink may release the process from inside this call.
    virtual void OnAVISplit() = 0;
    virtual void OnAVIReserved() = 0;
    // Writing the current file failed (diskFull: for want of room): it must end, and the owner may
    // tell the operator. The sink may release the process from inside this call; unless it says
    // otherwise, this is a split.
    virtual void OnAVIWriteFailed(bool /*diskFull*/) { OnAVISplit(); }
};

class IZelkAVIEX {
public:
    // Video codec types.
    enum : int { kCodecMpeg4 = 1, kCodecH264 = 2, kCodecMjpeg = 5, kCodecQbtl = 6, kCodecH264SubHeader = 10 };

    // `text` may be null; width, height and frame rate may be -1 (unknown). In standard mode the
    // chunks hold the codec data only; otherwise the media data header extended with texts too.
    virtual bool Open(const wchar_t* path, const wchar_t* text, bool standardStream, int codecType, int width,
                      int height, int frameRate) = 0;
    virtual bool IsOpen() = 0;
    // `data` starts with the media data header; `index` is the frame's position in its sequence,
    // 0 for a key frame. False when the frame was not written.
    virtual bool InputVideo(const uint8_t* data, int length, uint16_t sequence, uint8_t index) = 0;
    // Audio types: 0 and 10 PCM, 1 and 11 GSM, 2 and 12 AAC; below 10 at 8 kHz, the others 16 kHz.
    virtual void InputAudio(const uint8_t* data, int length, uint16_t sequence, int audioType) = 0;
    virtual bool InputVideoEx(const uint8_t* data, int length, uint16_t sequence, uint8_t index,
                              const wchar_t* textA, const wchar_t* textB, const wchar_t* textC,
                              const wchar_t* textD) = 0;
    virtual void SetMaxFileSize(int megabytes) = 0;
    virtual void SetMaxDuration(int seconds) = 0;
    virtual ~IZelkAVIEX() = default;
};

IZelkAVIEX* CreateAVIProcess(IZelkAVISink* sink);
// Closes the file and destroys the process; does nothing for an object this kit did not create.
void ReleaseAVIProcess(IZelkAVIEX* process);
