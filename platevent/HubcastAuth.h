#pragma once
// What authentication needs besides the messages: the shared mark every client and server of the
// system carries, and fresh challenges.
#include "platevent/HubcastMessages.h"

namespace hubcast {

// The 16-character shared text and 4 zero bytes. A setting: the value "SharedMark" (exactly 16
// printable ASCII characters) under HKEY_LOCAL_MACHINE\Software\Zelk\Hubcast replaces the built-in
// default. Read once per process; never logged.
const SharedMarkBytes& SharedMark();

// 16 bytes from the kernel's random source, so that a challenge cannot be predicted; false when
// the source gave none.
bool NewChallenge(Bytes16& challenge);

}  // namespace hubcast
