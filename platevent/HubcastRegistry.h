#pragma once
// The callback registry of an instance: one callback and context per event kind. A kind is a
// single bit, so a set of kinds is a mask.
#include <vector>

#include "platevent/Hubcast.h"

namespace hubcast {

class CallbackRegistry {
public:
    explicit CallbackRegistry(std::vector<int> kinds);

    // With a callback: kind must be exactly one of ours; 1, or -1 with nothing changed. Without
    // one: clears every kind in the mask and answers how many of ours it named.
    int Register(PlatEventCallback callback, void* context, int kind);

    // Calls the kind's callback, cast back to its own signature, when one is registered.
    template <typename Fn, typename... Args>
    void Raise(int kind, Args... args) const {
        for (const Entry& e : m_Entries) {
            if (e.kind == kind && e.callback) {
                reinterpret_cast<Fn>(e.callback)(e.callback, e.context, kind, args...);
                return;
            }
        }
    }

    // The same kinds with nothing registered: what stands in while the real one is set aside.
    CallbackRegistry Empty() const;

private:
    struct Entry {
        int kind;
        PlatEventCallback callback = nullptr;
        void* context = nullptr;
    };
    std::vector<Entry> m_Entries;
};

}  // namespace hubcast
