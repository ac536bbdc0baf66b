/*
 * Checks that a sized buffer starts as zeros, that an empty one has a null data pointer, and that
 * assign makes an independent copy.
 */
#include "base/ByteBuffer.h"

#include <gtest/gtest.h>

TEST(ByteBuffer, SizedBufferIsZeroFilled)
{
    ByteBuffer b(32);
    ASSERT_EQ(b.size(), 32u);
    for (uint32_t i = 0; i < b.size(); ++i)
        EXPECT_EQ(b.data()[i], 0);
    EXPECT_TRUE(ByteBuffer(0u).empty());
    EXPECT_EQ(ByteBuffer(0u).data(), nullptr);
}

TEST(ByteBuffer, AssignCopiesAndLeavesSourceUnchanged)
{
    const uint8_t bytes[] = {1, 2, 3, 4, 5};
    ByteBuffer source(bytes, 5);
    ByteBuffer destination(64);
    ByteBuffer::assign(destination, source);
    EXPECT_EQ(destination.size(), 5u);
    EXPECT_TRUE(destination == source);
    // Different addresses show that the bytes were copied, not shared.
    EXPECT_NE(destination.data(), source.data());
    EXPECT_EQ(source.data()[4], 5);

    // Assigning a buffer to itself must not lose its bytes.
    ByteBuffer::assign(destination, destination);
    EXPECT_TRUE(destination == source);
    ByteBuffer::assign(destination, ByteBuffer());
    EXPECT_TRUE(destination.empty());
    EXPECT_EQ(destination.data(), nullptr);
}
