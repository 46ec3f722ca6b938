#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>

// Clang's thread-safety analysis (-Wthread-safety) checks that state marked
// GUARDED_BY(m) is only touched with m held. Other compilers see nothing.
#if defined(__clang__)
#define HOROMI_THREAD_ATTRIBUTE(x) __attribute__((x))
#else
#define HOROMI_THREAD_ATTRIBUTE(x)
#endif

#define CAPABILITY(x) HOROMI_THREAD_ATTRIBUTE(capability(x))
#define SCOPED_CAPABILITY HOROMI_THREAD_ATTRIBUTE(scoped_lockable)
#define GUARDED_BY(x) HOROMI_THREAD_ATTRIBUTE(guarded_by(x))
#define PT_GUARDED_BY(x) HOROMI_THREAD_ATTRIBUTE(pt_guarded_by(x))
#define REQUIRES(...) HOROMI_THREAD_ATTRIBUTE(requires_capability(__VA_ARGS__))
#define EXCLUDES(...) HOROMI_THREAD_ATTRIBUTE(locks_excluded(__VA_ARGS__))
#define ACQUIRE(...) HOROMI_THREAD_ATTRIBUTE(acquire_capability(__VA_ARGS__))
#define RELEASE(...) HOROMI_THREAD_ATTRIBUTE(release_capability(__VA_ARGS__))

namespace horomi {

// std::mutex as the analysis sees it (libstdc++'s is not annotated).
class CAPABILITY("mutex") Mutex {
public:
    Mutex() = default;
    Mutex(const Mutex&) = delete;
    Mutex& operator=(const Mutex&) = delete;

    void lock() ACQUIRE() { m_mutex.lock(); }
    void unlock() RELEASE() { m_mutex.unlock(); }

private:
    friend class MutexLock;
    std::mutex m_mutex;
};

// Holds a Mutex for its scope. The waits let it go while they wait and hold
// it again when they return, so that a guarded condition is read under it:
//     while (!m_ready) lock.wait(m_wake);
class SCOPED_CAPABILITY MutexLock {
public:
    explicit MutexLock(Mutex& mutex) ACQUIRE(mutex) : m_lock(mutex.m_mutex) {}
    ~MutexLock() RELEASE() = default;
    MutexLock(const MutexLock&) = delete;
    MutexLock& operator=(const MutexLock&) = delete;

    void wait(std::condition_variable& wake) { wake.wait(m_lock); }
    template <class ClockType, class Duration>
    void waitUntil(std::condition_variable& wake,
                   const std::chrono::time_point<ClockType, Duration>& end) {
        wake.wait_until(m_lock, end);
    }

private:
    std::unique_lock<std::mutex> m_lock;
};

}  // namespace horomi
