#pragma once
// A library's process-wide object that outlives the static end under exit(): there the other
// threads run on and may still use it, and the static ends of other objects may still reach it.
// It is destroyed only when FreeLibrary unloads the library that holds it, on the unloading thread.
// Use it for every static object with a destructor that more than one thread can reach:
//     static zplat::Lasting<std::map<K, V>> table;   ...   table->find(key)
#include <new>
#include <utility>

#include "platform/dynlib.h"

namespace zplat {

template <typename T>
class Lasting {
public:
    template <typename... Args>
    explicit Lasting(Args&&... args) {
        ::new (static_cast<void*>(m_storage)) T(std::forward<Args>(args)...);
    }
    ~Lasting() {
        if (LibraryUnloading()) {
            Get().~T();
        }
    }
    Lasting(const Lasting&) = delete;
    Lasting& operator=(const Lasting&) = delete;

    T& Get() { return *std::launder(reinterpret_cast<T*>(m_storage)); }
    T& operator*() { return Get(); }
    T* operator->() { return &Get(); }

private:
    alignas(T) unsigned char m_storage[sizeof(T)];
};

}  // namespace zplat
