#pragma once

#include <QStringList>

#include <openssl/evp.h>
#include <openssl/rand.h>

namespace venkal {

// The few functions of OpenSSL's libcrypto that our sealing uses, resolved from the library at
// their first use rather than linked: most starts seal nothing, and a linked libcrypto is about
// 1.4 MiB of every start's resident memory. The declarations stay OpenSSL's own, so a wrong
// signature fails to compile.
struct LibcryptoFunctions {
    static void lookUpAll(void* handle, LibcryptoFunctions& table, QStringList& missing);
    decltype(&::EVP_CIPHER_CTX_new) cipherContextNew = nullptr;
    decltype(&::EVP_CIPHER_CTX_free) cipherContextFree = nullptr;
    decltype(&::EVP_CIPHER_CTX_ctrl) cipherContextControl = nullptr;
    decltype(&::EVP_aes_256_gcm) aes256Gcm = nullptr;
    decltype(&::EVP_EncryptInit_ex) encryptInit = nullptr;
    decltype(&::EVP_EncryptUpdate) encryptUpdate = nullptr;
    decltype(&::EVP_EncryptFinal_ex) encryptFinal = nullptr;
    decltype(&::EVP_DecryptInit_ex) decryptInit = nullptr;
    decltype(&::EVP_DecryptUpdate) decryptUpdate = nullptr;
    decltype(&::EVP_DecryptFinal_ex) decryptFinal = nullptr;
    decltype(&::RAND_bytes) randomBytes = nullptr;
};

// The process's table, loaded once (thread-safe); null when the library or one of its functions
// is missing, which every caller reports as a failure of the operation, never a crash.
const LibcryptoFunctions* libcryptoFunctions();

// The table from a library of the given file name; null when it cannot be loaded whole. The
// handle stays open for the life of the process.
const LibcryptoFunctions* loadLibcryptoFunctions(const char* fileName);

} // namespace venkal
