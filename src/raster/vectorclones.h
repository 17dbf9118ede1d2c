#pragma once

// Marks a function of plain loops over pixels to be built three times, for
// AVX-512 (x86-64-v4), AVX2 and the baseline, the processor's best picked at
// start-up, so that its loops are vectorised as wide as the machine allows.
// Integer work gives the same bytes on every version; float work does when
// its file is compiled without fused multiply-adds (-ffp-contract=off).
#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__)
#define PINTAMO_VECTOR_CLONES __attribute__((target_clones("arch=x86-64-v4", "avx2", "default")))
#else
#define PINTAMO_VECTOR_CLONES
#endif

// Marks a helper of such a function to be inlined into each of its versions:
// built once, for the baseline, it would take its vector arguments by
// another calling convention than AVX-512 code passes them in, and would run
// at the baseline's width.
#define PINTAMO_VECTOR_STEP inline __attribute__((always_inline))
