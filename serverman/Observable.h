#pragma once
// The server tree's event templates, over the application's sink table (one walk for both).
#include <tuple>

#include "base/SinkTable.h"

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

    void Register(Sink* sink) { m_sinks.Add(sink); }
    bool Unregister(Sink* sink) { return sink != nullptr && m_sinks.Deactivate(sink); }

protected:
    // Applies the event to each active sink in ascending address order.
    void Raise(const IServerManOperator<Sink>& event) {
        m_sinks.Walk([&event](Sink* sink) { event.Apply(sink); });
    }

private:
    zelk::CSinkTable<Sink> m_sinks;
};

}  // namespace ServerMan
