#include "platform/input/global_key_grabs.h"

namespace venkal {

QList<quint32> GlobalKeyGrabs::lockCombinations(quint32 lockModifiers)
{
    QList<quint32> variants { 0 };
    for (quint32 bit = 1; bit != 0 && bit <= lockModifiers; bit <<= 1) {
        if (!(lockModifiers & bit))
            continue;
        const qsizetype count = variants.size();
        for (qsizetype i = 0; i < count; ++i)
            variants.append(variants[i] | bit);
    }
    return variants;
}

} // namespace venkal

#include "moc_global_key_grabs.cpp"
