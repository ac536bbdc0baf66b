/*
 * Fills the sixteen SSE registers with the first 16 bytes of a text through one block of inline
 * assembly. The registers keep them only until later code reuses them, so the call under test
 * should follow directly.
 */
#include "base/testing/VectorRegisters.h"

void holdInVectorRegisters(const QString& text)
{
#if defined(__x86_64__)
    // The load reads 16 bytes, which is eight UTF-16 units; a shorter text would be read past its
    // end, so it leaves the registers as they are.
    if (text.size() < 8)
        return;
    // Straight from the string's own characters: a copy on the way would be one more to find.
    __asm__ volatile("movdqu (%0), %%xmm0\n\t"
                     "movdqa %%xmm0, %%xmm1\n\t"
                     "movdqa %%xmm0, %%xmm2\n\t"
                     "movdqa %%xmm0, %%xmm3\n\t"
                     "movdqa %%xmm0, %%xmm4\n\t"
                     "movdqa %%xmm0, %%xmm5\n\t"
                     "movdqa %%xmm0, %%xmm6\n\t"
                     "movdqa %%xmm0, %%xmm7\n\t"
                     "movdqa %%xmm0, %%xmm8\n\t"
                     "movdqa %%xmm0, %%xmm9\n\t"
                     "movdqa %%xmm0, %%xmm10\n\t"
                     "movdqa %%xmm0, %%xmm11\n\t"
                     "movdqa %%xmm0, %%xmm12\n\t"
                     "movdqa %%xmm0, %%xmm13\n\t"
                     "movdqa %%xmm0, %%xmm14\n\t"
                     "movdqa %%xmm0, %%xmm15"
                     :
                     : "r"(text.utf16())
                     : "xmm0", "xmm1", "xmm2", "xmm3", "xmm4", "xmm5", "xmm6", "xmm7", "xmm8", "xmm9", "xmm10", "xmm11",
                       "xmm12", "xmm13", "xmm14", "xmm15", "memory");
#else
    (void)text;
#endif
}
