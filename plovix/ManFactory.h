#pragma once
// How the control's managers are made and unmade: each is allocated without throwing (null when
// memory runs out) and released only by the function of its own class, which refuses an object of
// any other class so that a manager handed to the wrong release is never freed twice or wrongly.
#include <new>
#include <utility>

namespace plovix {

template <class Impl, class... Args>
Impl* NewMan(Args&&... args) {
    return new (std::nothrow) Impl(std::forward<Args>(args)...);
}

// 1 when the object was an Impl and is freed; 0 otherwise, also for null.
template <class Impl, class Interface>
int DeleteMan(Interface* man) {
    Impl* impl = dynamic_cast<Impl*>(man);
    if (!impl) {
        return 0;
    }
    delete impl;
    return 1;
}

}  // namespace plovix
