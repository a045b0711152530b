#pragma once
// The SMS check popup as its owner drives it, and what it reports back: one check at a time, the
// popup shown and hidden rather than created and destroyed.
#include <cstdint>

#include "app/model/servers/ServerRecords.h"

// Told once per finished check: cancelled 0 after an accepted code, 1 after Cancel.
class CSMSCheckSink {
public:
    virtual void OnSMSCheckDone(uint32_t server, int cancelled) = 0;

protected:
    ~CSMSCheckSink() = default;
};

class ISMSCheckPopup {
public:
    virtual ~ISMSCheckPopup() = default;
    // Its window: modeless, without a parent, hidden.
    virtual void CreatePopup() = 0;
    // Ends any check in progress without reporting it, then shows the popup for the server.
    virtual void StartCheck(uint32_t server, const ServerItemText& info) = 0;
    // Forgets the server and hides the popup without reporting.
    virtual void EndCheck() = 0;
    // The server whose check is shown; 0 when none.
    virtual uint32_t GetCheckServer() const = 0;
};
