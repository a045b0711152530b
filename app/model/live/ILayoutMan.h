#pragma once
// How many video windows the video area is split into, shared by every play mode. A change is
// bracketed by three events: before (with the new count), after, and last.
#include "base/ZelkObservable.h"

struct IPrePlayLayoutSink {
    // The count still reads the old value here.
    virtual void OnPrePlayLayout(int count) = 0;
};

struct IPlayLayoutSink {
    virtual void OnPlayLayout() = 0;
};

struct IPosPlayLayoutSink {
    virtual void OnPosPlayLayout() = 0;
};

class ILayoutMan : public zelk::IZelkObservable<IPlayLayoutSink>,
                   public zelk::IZelkObservable<IPrePlayLayoutSink>,
                   public zelk::IZelkObservable<IPosPlayLayoutSink> {
public:
    ~ILayoutMan() override = default;
    // Without notify the count changes silently; the same count again changes nothing.
    virtual void SetLayout(int count, bool notify) = 0;
    // 0 before the first layout.
    virtual int GetLayout() = 0;
};
