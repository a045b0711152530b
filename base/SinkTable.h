#pragma once
// The sinks registered for one event: ordered by address, each with an active flag. Unregistering
// only clears the flag and the entry goes when a walk passes it, so a sink may unregister itself
// or others from inside its callback. A walk started from inside a callback leaves erasing to the
// outermost walk, so no walk loses the entry it stands on.
#include <cstdint>
#include <iterator>
#include <map>

namespace zelk {

template <class Sink>
class CSinkTable {
public:
    // Inserts the sink, or reactivates it in place; a null sink is refused.
    bool Add(Sink* sink) {
        if (sink == nullptr)
            return false;
        m_sinks[sink] = true;
        return true;
    }

    // Clears the sink's flag; false when it was never added.
    bool Deactivate(Sink* sink) {
        auto it = m_sinks.find(sink);
        if (it == m_sinks.end())
            return false;
        it->second = false;
        return true;
    }

    // Calls `call(sink)` for each active sink in ascending address order, re-reading the flag
    // after each call and picking the next entry from the map as the call left it.
    template <class Call>
    void Walk(const Call& call) {
        ++m_depth;
        for (auto it = m_sinks.begin(); it != m_sinks.end();) {
            bool active = it->second;
            if (active) {
                call(it->first);
                active = it->second;
            }
            auto next = std::next(it);
            if (!active && m_depth == 1)
                m_sinks.erase(it);
            it = next;
        }
        --m_depth;
    }

private:
    struct AddressLess {
        bool operator()(const Sink* a, const Sink* b) const {
            return reinterpret_cast<uintptr_t>(a) < reinterpret_cast<uintptr_t>(b);
        }
    };
    std::map<Sink*, bool, AddressLess> m_sinks;
    int m_depth = 0;
};

}  // namespace zelk
