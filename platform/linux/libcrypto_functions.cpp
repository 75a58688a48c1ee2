#include "platform/linux/libcrypto_functions.h"

#include "platform/linux/loadable_module.h"

#include <QLoggingCategory>

namespace venkal {

namespace {

Q_LOGGING_CATEGORY(lcLibcrypto, "venkal.platform.libcrypto")

// The soname of OpenSSL 3, whose declarations we compile against.
constexpr auto kLibcryptoFileName = "libcrypto.so.3";

} // namespace

void LibcryptoFunctions::lookUpAll(void* handle, LibcryptoFunctions& table, QStringList& missing)
{
    lookUpFunction(handle, "EVP_CIPHER_CTX_new", table.cipherContextNew, missing);
    lookUpFunction(handle, "EVP_CIPHER_CTX_free", table.cipherContextFree, missing);
    lookUpFunction(handle, "EVP_CIPHER_CTX_ctrl", table.cipherContextControl, missing);
    lookUpFunction(handle, "EVP_aes_256_gcm", table.aes256Gcm, missing);
    lookUpFunction(handle, "EVP_EncryptInit_ex", table.encryptInit, missing);
    lookUpFunction(handle, "EVP_EncryptUpdate", table.encryptUpdate, missing);
    lookUpFunction(handle, "EVP_EncryptFinal_ex", table.encryptFinal, missing);
    lookUpFunction(handle, "EVP_DecryptInit_ex", table.decryptInit, missing);
    lookUpFunction(handle, "EVP_DecryptUpdate", table.decryptUpdate, missing);
    lookUpFunction(handle, "EVP_DecryptFinal_ex", table.decryptFinal, missing);
    lookUpFunction(handle, "RAND_bytes", table.randomBytes, missing);
}

const LibcryptoFunctions* loadLibcryptoFunctions(const char* fileName)
{
    const LateLoadedLibrary<LibcryptoFunctions> loaded = loadSystemLibrary<LibcryptoFunctions>(fileName);
    if (!loaded.functions)
        qCWarning(lcLibcrypto) << loaded.error;
    return loaded.functions;
}

const LibcryptoFunctions* libcryptoFunctions()
{
    static const LibcryptoFunctions* const table = loadLibcryptoFunctions(kLibcryptoFileName);
    return table;
}

} // namespace venkal
