// Hand-offs that ThreadSanitizer cannot see by itself, made visible to it.
//
// Qt is not built with ThreadSanitizer, so a blocking queued call (the worker
// posts a function and waits on Qt's own semaphore until the user-interface
// thread has run it) orders the two threads without the sanitizer knowing.
// The sender calls HappensBefore(token) before it hands over; the receiver
// calls HappensAfter(token) once it has taken over. Both compile to nothing
// in a build without ThreadSanitizer.
//
// Qt starts a child process the way vfork does: the child runs in this
// process's memory until it execs, and the sanitizer's hooks that run there
// leave the starting thread's own mutex calls unseen from then on. A mutex
// that such a thread shares with a worker is held through an AnnotatedLock.
#pragma once

#include <mutex>

#if defined(__SANITIZE_THREAD__)
#define VELMORA_TSAN 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define VELMORA_TSAN 1
#endif
#endif

#ifdef VELMORA_TSAN
#include <sanitizer/tsan_interface.h>
#endif

namespace velmora::platform {

inline void HappensBefore([[maybe_unused]] const void* token) {
#ifdef VELMORA_TSAN
    __tsan_release(const_cast<void*>(token));
#endif
}

inline void HappensAfter([[maybe_unused]] const void* token) {
#ifdef VELMORA_TSAN
    __tsan_acquire(const_cast<void*>(token));
#endif
}

// A std::unique_lock that also tells the sanitizer of the order the mutex
// makes: HappensAfter once taken, HappensBefore when let go. The mutex's
// address is the token, the same one the sanitizer gives the mutex itself,
// so the worker's own (seen) locks pair with these. A condition variable's
// wait takes Lock(); the caller says HappensAfter(Lock().mutex()) once woken.
class AnnotatedLock {
  public:
    explicit AnnotatedLock(std::mutex& mutex) : lock_(mutex) { HappensAfter(&mutex); }
    ~AnnotatedLock() {
        if (lock_.owns_lock()) HappensBefore(lock_.mutex());
    }
    AnnotatedLock(const AnnotatedLock&) = delete;
    AnnotatedLock& operator=(const AnnotatedLock&) = delete;

    std::unique_lock<std::mutex>& Lock() { return lock_; }

  private:
    std::unique_lock<std::mutex> lock_;
};

}  // namespace velmora::platform
