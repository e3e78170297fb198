#pragma once

// Marks a loop function to be compiled twice, for AVX2 and for the base
// instruction set, the one to run picked once when the program loads; the
// lifting, dequantising and colour loops run about twice as fast on AVX2.
#if defined(__x86_64__) && defined(__has_attribute)
#if __has_attribute(target_clones) && !defined(__SANITIZE_ADDRESS__)
#define KV_VECTOR_CLONES __attribute__((target_clones("avx2", "default")))
#endif
#endif
#ifndef KV_VECTOR_CLONES
#define KV_VECTOR_CLONES
#endif
