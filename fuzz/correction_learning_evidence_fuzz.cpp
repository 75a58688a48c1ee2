// The correction evidence's decoder: whatever it keeps of a stored value encodes back to a
// value that decodes to an equal snapshot, with nothing left out the second time.
#include "learning/correction/correction_learning_store.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    QStringList skipped;
    const auto decoded = venkal::CorrectionLearningStore::decode(
        QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)), skipped);
    if (!decoded)
        return 0;
    QStringList skippedAgain;
    const auto again
        = venkal::CorrectionLearningStore::decode(venkal::CorrectionLearningStore::encode(*decoded), skippedAgain);
    if (!again || !(*again == *decoded) || !skippedAgain.isEmpty())
        std::abort();
    return 0;
}
