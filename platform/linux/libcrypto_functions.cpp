#include "platform/linux/libcrypto_functions.h"

#include <QLoggingCategory>

#include <dlfcn.h>

#include <memory>

namespace venkal {

namespace {

Q_LOGGING_CATEGORY(lcLibcrypto, "venkal.platform.libcrypto")

// The soname of OpenSSL 3, whose declarations we compile against.
constexpr auto kLibcryptoFileName = "libcrypto.so.3";

template <class Function> bool resolve(void* handle, const char* name, Function& function)
{
    function = reinterpret_cast<Function>(::dlsym(handle, name));
    if (!function)
        qCWarning(lcLibcrypto) << "libcrypto has no" << name;
    return function != nullptr;
}

} // namespace

const LibcryptoFunctions* loadLibcryptoFunctions(const char* fileName)
{
    void* handle = ::dlopen(fileName, RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        qCWarning(lcLibcrypto) << "Cannot load" << fileName << ":" << ::dlerror();
        return nullptr;
    }
    auto table = std::make_unique<LibcryptoFunctions>();
    const bool whole = resolve(handle, "EVP_CIPHER_CTX_new", table->cipherContextNew)
        & resolve(handle, "EVP_CIPHER_CTX_free", table->cipherContextFree)
        & resolve(handle, "EVP_CIPHER_CTX_ctrl", table->cipherContextControl)
        & resolve(handle, "EVP_aes_256_gcm", table->aes256Gcm)
        & resolve(handle, "EVP_EncryptInit_ex", table->encryptInit)
        & resolve(handle, "EVP_EncryptUpdate", table->encryptUpdate)
        & resolve(handle, "EVP_EncryptFinal_ex", table->encryptFinal)
        & resolve(handle, "EVP_DecryptInit_ex", table->decryptInit)
        & resolve(handle, "EVP_DecryptUpdate", table->decryptUpdate)
        & resolve(handle, "EVP_DecryptFinal_ex", table->decryptFinal)
        & resolve(handle, "RAND_bytes", table->randomBytes);
    if (!whole) {
        ::dlclose(handle);
        return nullptr;
    }
    return table.release();
}

const LibcryptoFunctions* libcryptoFunctions()
{
    static const LibcryptoFunctions* const table = loadLibcryptoFunctions(kLibcryptoFileName);
    return table;
}

} // namespace venkal
