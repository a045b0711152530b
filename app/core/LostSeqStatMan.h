/*
 * Receives camera and frame notices through an interface whose implementation here has empty
 * bodies, so a caller can report each event without a test and no frame pointer is read or kept.
 */
#pragma once
// The lost-sequence statistics: told of every stream and frame, keeps nothing yet.
#include "app/config/RegisterMan.h"
#include "base/MediaFrame.h"

class ILostSeqStatMan {
public:
    virtual void AppendCamera(int camera, int cameraId) = 0;
    virtual void RemoveCamera(int camera) = 0;
    virtual void ResetBuffer(int camera, const MediaFrame* frame) = 0;
    virtual void InputMediaData(int camera, const MediaFrame* frame) = 0;
    // Virtual, so that deleting through the interface runs the implementation's destructor.
    virtual ~ILostSeqStatMan() = default;
};

class CLostSeqStatMan : public ILostSeqStatMan, public ISingletonBase {
public:
    void AppendCamera(int, int) override {}
    void RemoveCamera(int) override {}
    void ResetBuffer(int, const MediaFrame*) override {}
    void InputMediaData(int, const MediaFrame*) override {}
};
