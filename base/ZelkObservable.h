#pragma once
// The application's event templates: a manager derives from IZelkObservable<Sink> once per event
// kind it raises, and its sink method builds an operator on the stack and hands it to Notify.
#include <tuple>

#include "base/SinkTable.h"

namespace zelk {

// One pending call of an event, applied to one sink at a time.
template <class Sink>
struct IZelkOperator {
    virtual void operator()(Sink* sink) const = 0;

protected:
    ~IZelkOperator() = default;
};

template <class Sink>
struct IZelkObservable : public Sink {
    IZelkObservable() = default;
    IZelkObservable(const IZelkObservable&) = delete;
    IZelkObservable& operator=(const IZelkObservable&) = delete;
    // Drops every entry without calling anyone.
    virtual ~IZelkObservable() = default;

    bool Register(Sink* sink) { return m_sinks.Add(sink); }
    // False when the sink was never registered.
    bool Unregister(Sink* sink) { return m_sinks.Deactivate(sink); }
    void Notify(const IZelkOperator<Sink>& event) {
        m_sinks.Walk([&event](Sink* sink) { event(sink); });
    }

private:
    CSinkTable<Sink> m_sinks;
};

// A manager that raises several kinds of event: a sink registers on the observable of its own
// interface, named by the pointer's type.
template <class... Sinks>
struct IZelkObservables : public IZelkObservable<Sinks>... {
    template <class Sink>
    bool Register(Sink* sink) {
        return IZelkObservable<Sink>::Register(sink);
    }
    template <class Sink>
    bool Unregister(Sink* sink) {
        return IZelkObservable<Sink>::Unregister(sink);
    }
    template <class Sink>
    void Notify(const IZelkOperator<Sink>& event) {
        IZelkObservable<Sink>::Notify(event);
    }
};

// The operator of one sink method: keeps the arguments by value (what a pointer points to is not
// copied) and calls the method with them.
template <class Sink, auto Method, class... Args>
struct COperator final : IZelkOperator<Sink> {
    explicit COperator(Args... args) : m_args(args...) {}
    void operator()(Sink* sink) const override {
        std::apply([sink](Args... a) { (sink->*Method)(a...); }, m_args);
    }

private:
    std::tuple<Args...> m_args;
};

// Registers the sink on the manager's observable of that sink's kind; nothing while the manager
// does not exist.
template <class Sink, class Manager>
void RegisterSink(Manager* manager, Sink* sink) {
    if (manager) {
        static_cast<IZelkObservable<Sink>*>(manager)->Register(sink);
    }
}
template <class Sink, class Manager>
void UnregisterSink(Manager* manager, Sink* sink) {
    if (manager) {
        static_cast<IZelkObservable<Sink>*>(manager)->Unregister(sink);
    }
}
// Either of the two, so that one list of sinks serves registering and unregistering.
template <class Sink, class Manager>
void LinkSink(Manager* manager, Sink* sink, bool link) {
    if (link)
        RegisterSink<Sink>(manager, sink);
    else
        UnregisterSink<Sink>(manager, sink);
}

// Registers the sink when on, unregisters it otherwise: one list of sinks serves both directions.
template <class Sink, class Manager>
void ListenSink(Manager* manager, Sink* sink, bool on) {
    if (on) {
        RegisterSink<Sink>(manager, sink);
    } else {
        UnregisterSink<Sink>(manager, sink);
    }
}

}  // namespace zelk
