#pragma once
// The video area's listener for changes that are announced before they take effect: a play-mode
// change empties every window; a shrinking layout moves or closes the cameras of vanishing windows
// and keeps a sensible window active; the DDNS URL setting reaches the server model.
#include "app/model/live/ILayoutMan.h"
#include "app/model/settings/IConfigSettingMan.h"
#include "app/model/settings/IPlayModeMan.h"

class CTelvaneVideo : public IPrePlayModeSink, public IPrePlayLayoutSink, public IDDNSURLSink {
public:
    CTelvaneVideo();
    virtual ~CTelvaneVideo();
    CTelvaneVideo(const CTelvaneVideo&) = delete;
    CTelvaneVideo& operator=(const CTelvaneVideo&) = delete;

    void OnPrePlayMode() override;
    void OnPrePlayLayout(int count) override;
    void OnDDNSURL() override;
    void ApplyDDNSURL();
};
