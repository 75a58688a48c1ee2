// The dictionary learning state's decoder: whatever it keeps of a document encodes back to a
// document that decodes to an equal state, with nothing left out the second time.
#include "learning/dictionary/dictionary_learning_state_store.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    QStringList skipped;
    const auto decoded = venkal::DictionaryLearningStateStore::decode(
        QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)), skipped);
    if (!decoded)
        return 0;
    QStringList skippedAgain;
    const auto again
        = venkal::DictionaryLearningStateStore::decode(venkal::DictionaryLearningStateStore::encode(*decoded), skippedAgain);
    if (!again || !(*again == *decoded) || !skippedAgain.isEmpty())
        std::abort();
    return 0;
}
