#pragma once
// The sink table behind every manager's events: sinks ordered by address, each with an active
// flag. Unregistering only clears the flag; the entry goes when a walk passes it, so a sink may
// unregister itself or others from inside its callback.
#include <cstdint>
#include <functional>
#include <map>

namespace ServerMan {

template <class Sink>
class IServerManObservable : public Sink {
public:
    IServerManObservable() = default;
    IServerManObservable(const IServerManObservable&) = delete;
    IServerManObservable& operator=(const IServerManObservable&) = delete;
    virtual ~IServerManObservable() = default;

    void Register(Sink* sink) {
        if (sink != nullptr)
            m_sinks[sink] = true;
    }

    bool Unregister(Sink* sink) {
        auto it = m_sinks.find(sink);
        if (sink == nullptr || it == m_sinks.end())
            return false;
        it->second = false;
        return true;
    }

protected:
    // Calls `apply` for each active sink in ascending address order. A raise started from inside a
    // callback leaves erasing to the outermost walk, so no walk loses the entry it stands on.
    template <class Apply>
    void Raise(Apply&& apply) {
        ++m_depth;
        for (auto it = m_sinks.begin(); it != m_sinks.end();) {
            bool active = it->second;
            if (active) {
                apply(it->first);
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
    std::map<Sink*, bool, std::less<>> m_sinks;
    int m_depth = 0;
};

}  // namespace ServerMan
