#include "platform/linux/libcrypto_functions.h"

#include <QLoggingCategory>

#include <dlfcn.h>

#include <memory>

namespace venkal {

namespace {

Q_LOGGING_CATEGORY(lcLibcrypto, "venkal.platform.libcrypto")

// The soname of OpenSSL 3, whose declarations we compile against.
constexpr auto kLibcryptoFileName = "libcrypto.so.3";

// 1 when the library lacks the function: the counts are summed, so that every name is looked
// up and each missing one logged.
template <class Function> int missingFunction(void* handle, const char* name, Function& function)
{
    function = reinterpret_cast<Function>(::dlsym(handle, name));
    if (!function)
        qCWarning(lcLibcrypto) << "libcrypto has no" << name;
    return function ? 0 : 1;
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
    const int missing = missingFunction(handle, "EVP_CIPHER_CTX_new", table->cipherContextNew)
        + missingFunction(handle, "EVP_CIPHER_CTX_free", table->cipherContextFree)
        + missingFunction(handle, "EVP_CIPHER_CTX_ctrl", table->cipherContextControl)
        + missingFunction(handle, "EVP_aes_256_gcm", table->aes256Gcm)
        + missingFunction(handle, "EVP_EncryptInit_ex", table->encryptInit)
        + missingFunction(handle, "EVP_EncryptUpdate", table->encryptUpdate)
        + missingFunction(handle, "EVP_EncryptFinal_ex", table->encryptFinal)
        + missingFunction(handle, "EVP_DecryptInit_ex", table->decryptInit)
        + missingFunction(handle, "EVP_DecryptUpdate", table->decryptUpdate)
        + missingFunction(handle, "EVP_DecryptFinal_ex", table->decryptFinal)
        + missingFunction(handle, "RAND_bytes", table->randomBytes);
    if (missing != 0) {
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
