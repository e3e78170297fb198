#pragma once

// Marks a loop function to be compiled twice, for AVX2 and for the base
// instruction set, the one to run picked once when the program loads; the
// lifting, dequantising and colour loops run about twice as fast on AVX2.
// The sanitizer builds keep one version: the loader picks before their
// run-time is set up, and ThreadSanitizer's programs die at load.
#if defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define KV_NO_VECTOR_CLONES
#endif
#endif
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define KV_NO_VECTOR_CLONES
#endif

#if defined(__x86_64__) && defined(__has_attribute) && !defined(KV_NO_VECTOR_CLONES)
#if __has_attribute(target_clones)
#define KV_VECTOR_CLONES __attribute__((target_clones("avx2", "default")))
#endif
#endif
#ifndef KV_VECTOR_CLONES
#define KV_VECTOR_CLONES
#endif

// The loops written out in AVX2 instructions, where the compiler has them:
// functions marked KV_AVX2 run only once HasAvx2() said so, and each has a
// portable form beside it that the tests hold it to.
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define KV_HAVE_AVX2 1
#define KV_AVX2 __attribute__((target("avx2")))

inline bool HasAvx2()
{
    static const bool has = __builtin_cpu_supports("avx2");
    return has;
}
#else
inline bool HasAvx2()
{
    return false;
}
#endif
