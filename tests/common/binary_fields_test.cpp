/*
 * Checks 32-bit floats written into and read back from a byte string, little-endian, at an offset;
 * any access whose four bytes pass the end throws.
 */
#include "common/binary_fields.h"

#include <gtest/gtest.h>

#include <limits>

namespace tq {
namespace {

TEST(BinaryFields, LittleEndianSinglesInsideBytes) {
    std::string b(10, 'x');
    writeFloat32LE(b, 3, 1.0f);  // 0x3F800000
    EXPECT_EQ(b, std::string("xxx\x00\x00\x80\x3Fxxx", 10));
    EXPECT_EQ(readFloat32LE(b, 3), 1.0f);
    for (float v : {0.0f, -0.0f, 57.123f, -3.5e-8f, std::numeric_limits<float>::max()}) {
        writeFloat32LE(b, 6, v);
        EXPECT_EQ(readFloat32LE(b, 6), v);
    }
    // Offset 7 in ten bytes leaves only three bytes.
    EXPECT_THROW(readFloat32LE(b, 7), std::out_of_range);
    EXPECT_THROW(writeFloat32LE(b, 7, 1.0f), std::out_of_range);
    EXPECT_THROW(readFloat32LE(b, std::string::npos), std::out_of_range);
}

} // namespace
} // namespace tq
