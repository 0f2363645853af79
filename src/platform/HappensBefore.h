// Hand-offs that ThreadSanitizer cannot see by itself, made visible to it.
//
// Qt is not built with ThreadSanitizer, so a blocking queued call (the worker
// posts a function and waits on Qt's own semaphore until the user-interface
// thread has run it) orders the two threads without the sanitizer knowing.
// The sender calls HappensBefore(token) before it hands over; the receiver
// calls HappensAfter(token) once it has taken over. Both compile to nothing
// in a build without ThreadSanitizer.
#pragma once

#if defined(__SANITIZE_THREAD__)
#define VELMORA_TSAN 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define VELMORA_TSAN 1
#endif
#endif

#include <utility>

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

// A function handed to another thread through such a channel. The channel
// copies it into storage of its own, calls it on the other thread and frees
// it on either: each copy is announced once written, the call takes over
// before it reads and hands back after it has run, and the storage is taken
// over again before it is freed.
template <typename Function>
class HandedOver {
  public:
    HandedOver(Function function, const void* token)
        : function_(std::move(function)), token_(token) {
        HappensBefore(token_);
    }
    HandedOver(const HandedOver& other) : function_(other.function_), token_(other.token_) {
        HappensBefore(token_);
    }
    HandedOver(HandedOver&& other) noexcept
        : function_(std::move(other.function_)), token_(other.token_) {
        HappensBefore(token_);
    }
    HandedOver& operator=(const HandedOver&) = delete;
    HandedOver& operator=(HandedOver&&) = delete;
    ~HandedOver() { HappensAfter(token_); }

    void operator()() {
        HappensAfter(token_);
        function_();
        HappensBefore(token_);
    }

  private:
    Function function_;
    const void* token_;
};

}  // namespace velmora::platform
