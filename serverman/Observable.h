#pragma once
// The sink table behind every manager's events: sinks ordered by address, each with an active
// flag. Unregistering only clears the flag; the entry goes when a walk passes it, so a sink may
// unregister itself or others from inside its callback.
#include <cstdint>
#include <functional>
#include <map>
#include <tuple>

namespace ServerMan {

// One event with its arguments, applied to one sink at a time.
template <class Sink>
class IServerManOperator {
public:
    virtual void Apply(Sink* sink) const = 0;

protected:
    ~IServerManOperator() = default;
};

// The operator of one sink method: it keeps the arguments by value (what a pointer points to is
// not copied) and calls the method with them.
template <class Sink, auto Method, class... Args>
class CEventOperator : public IServerManOperator<Sink> {
public:
    explicit CEventOperator(Args... args) : m_args(args...) {}
    void Apply(Sink* sink) const override {
        if (sink != nullptr)
            std::apply([sink](Args... a) { (sink->*Method)(a...); }, m_args);
    }

private:
    std::tuple<Args...> m_args;
};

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
    // Applies the event to each active sink in ascending address order. A raise started from
    // inside a callback leaves erasing to the outermost walk, so no walk loses its entry.
    void Raise(const IServerManOperator<Sink>& event) {
        ++m_depth;
        for (auto it = m_sinks.begin(); it != m_sinks.end();) {
            bool active = it->second;
            if (active) {
                event.Apply(it->first);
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
