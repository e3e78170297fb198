#pragma once

// ThreadSanitizer cannot see the lock around Qt's event queue (Qt is built
// without it, and its mutex waits on a futex directly): what one thread
// posts and another takes would look like a race. The sender releases what
// it hands over once it is built (HandOverQueued), the receiver acquires it
// before it reads it (TakeOverQueued); the copy Qt makes of a queued call
// inside the post is left unchecked (CUncheckedByThreadSanitizer). Without
// ThreadSanitizer these are nothing.
#if defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define KV_ANNOTATE_HAND_OVER 1
#endif
#endif
#if defined(__SANITIZE_THREAD__)
#define KV_ANNOTATE_HAND_OVER 1
#endif

#ifdef KV_ANNOTATE_HAND_OVER
extern "C" void __tsan_acquire(void* address);
extern "C" void __tsan_release(void* address);
extern "C" void __tsan_ignore_thread_begin();
extern "C" void __tsan_ignore_thread_end();
#endif

inline void HandOverQueued([[maybe_unused]] const void* what)
{
#ifdef KV_ANNOTATE_HAND_OVER
    __tsan_release(const_cast<void*>(what));
#endif
}

inline void TakeOverQueued([[maybe_unused]] const void* what)
{
#ifdef KV_ANNOTATE_HAND_OVER
    __tsan_acquire(const_cast<void*>(what));
#endif
}

class CUncheckedByThreadSanitizer {
public:
#ifdef KV_ANNOTATE_HAND_OVER
    CUncheckedByThreadSanitizer()
    {
        __tsan_ignore_thread_begin();
    }
    ~CUncheckedByThreadSanitizer()
    {
        __tsan_ignore_thread_end();
    }
#else
    CUncheckedByThreadSanitizer() = default;
#endif
    CUncheckedByThreadSanitizer(const CUncheckedByThreadSanitizer&) = delete;
    CUncheckedByThreadSanitizer& operator=(const CUncheckedByThreadSanitizer&) = delete;
};
