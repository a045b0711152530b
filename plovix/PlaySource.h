#pragma once
// Where a recorded camera can be played back from, and the source a playback opened without one
// uses.
#include <cstdint>

namespace plovix {

class IServerKernelMan;

// Playback source codes.
enum PlaySource : uint32_t {
    kPlaySourceAny = 2,
    kPlaySourceServer = 4,
    kPlaySourceSDCard = 5,
    kPlaySourceNAS = 6,
    kPlaySourceBackup = 8,
};

struct PlaySources {
    bool server = false;
    bool backup = false;
    bool sdCard = false;
    bool nas = false;
    // The server row is a network video recorder (a media server's own recordings).
    bool recorder = false;
};

// The sources a camera offers from its server's type (4 directory, 2 media server) and its
// information words.
PlaySources OfferedPlaySources(int32_t serverType, uint32_t exInfo, uint32_t msExInfo);
// The first offered of server, backup server, SD card and NAS; kPlaySourceAny when none is.
uint32_t DefaultPlaySource(const PlaySources& offered);
// With `ask` the operator chooses among two or more offered sources (over the active window);
// otherwise, or when cancelled, the default order answers.
uint32_t ChoosePlaySource(const PlaySources& offered, bool ask);
// The source a camera's playback opens with, from its server's type and information words.
uint32_t QueryPlaySource(IServerKernelMan& kernel, uint32_t camera, bool ask);

}  // namespace plovix
