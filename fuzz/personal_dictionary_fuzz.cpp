// The personal dictionary's snapshot decoder: any bytes either are refused as a whole or give
// the entries that decode; those encode and decode again to the same entries, with nothing
// left out the second time.
#include "app/learning/personal_dictionary_store.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    QStringList skipped;
    const auto decoded = venkal::PersonalDictionaryStore::decode(bytes, &skipped);
    if (!decoded)
        return 0;
    QStringList skippedAgain;
    const auto again = venkal::PersonalDictionaryStore::decode(venkal::PersonalDictionaryStore::encode(*decoded), &skippedAgain);
    if (!again || *again != *decoded || !skippedAgain.isEmpty())
        std::abort();
    for (const venkal::PersonalDictionaryEntry& entry : *decoded)
        (void)entry.isValid();
    return 0;
}
