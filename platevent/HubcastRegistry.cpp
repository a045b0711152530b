/*
 * Keeps one row per kind, fixed at construction; registering and clearing change only the callback
 * and context in a row.
 */
#include "platevent/HubcastRegistry.h"

namespace hubcast {

CallbackRegistry::CallbackRegistry(std::vector<int> kinds) {
    for (int kind : kinds) {
        m_Entries.push_back(Entry{kind});
    }
}

int CallbackRegistry::Register(PlatEventCallback callback, void* context, int kind) {
    if (callback) {
        for (Entry& e : m_Entries) {
            if (e.kind == kind) {
                e.callback = callback;
                e.context = context;
                return 1;
            }
        }
        return -1;
    }
    int count = 0;
    for (Entry& e : m_Entries) {
        // The bit test lets one call clear several kinds, while setting needs an exact match: with
        // kinds 1, 2 and 4, mask 6 clears two rows and returns 2.
        if (e.kind & kind) {
            e.callback = nullptr;
            e.context = nullptr;
            ++count;
        }
    }
    return count;
}

CallbackRegistry CallbackRegistry::Empty() const {
    std::vector<int> kinds;
    for (const Entry& e : m_Entries) {
        kinds.push_back(e.kind);
    }
    return CallbackRegistry(kinds);
}

}  // namespace hubcast
