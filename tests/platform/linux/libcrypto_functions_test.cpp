// The sealing functions come from libcrypto loaded at their first use: a library that is missing
// gives no table (the callers then fail their operation), and the real one gives all of them.

#include "platform/linux/libcrypto_functions.h"

#include <gtest/gtest.h>

namespace venkal {
namespace {

TEST(LibcryptoFunctions, TheInstalledLibraryGivesEveryFunctionAndAMissingOneNone)
{
    const LibcryptoFunctions* crypto = libcryptoFunctions();
    ASSERT_NE(crypto, nullptr);
    EXPECT_EQ(crypto, libcryptoFunctions()) << "loaded once";
    EXPECT_NE(crypto->aes256Gcm(), nullptr);
    unsigned char random[16] = {};
    EXPECT_EQ(crypto->randomBytes(random, sizeof random), 1);

    EXPECT_EQ(loadLibcryptoFunctions("libvenkal-no-such-crypto.so.3"), nullptr);
    // A library that loads but is not libcrypto.
    EXPECT_EQ(loadLibcryptoFunctions("libz.so.1"), nullptr);
}

} // namespace
} // namespace venkal
