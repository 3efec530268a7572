#pragma once
// One object of a kind for the whole process, for things that run threads of their own.
#include <pthread.h>

#include <atomic>

namespace tq {

// The process's one T, made at first use and never deleted: its threads only wait when
// idle and end with the process, so no static destructor waits for them. A child
// forked from the process makes a T of its own (the threads are not in the child). T
// makes processWide<T> a friend when its constructor is private.
template <class T>
T& processWide() {
    static std::atomic<T*> current{nullptr};
    static const int forgetInChild = pthread_atfork(nullptr, nullptr, [] { current.store(nullptr); });
    (void)forgetInChild;
    T* t = current.load(std::memory_order_acquire);
    if (t == nullptr) {
        auto* made = new T;  // one that lost the race has no thread yet
        if (current.compare_exchange_strong(t, made, std::memory_order_acq_rel))
            t = made;
        else
            delete made;
    }
    return *t;
}

} // namespace tq
