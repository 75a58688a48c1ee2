#pragma once

#include <QString>
#include <QUuid>

namespace venkal {

// One alias of an entry that the correction engine replaced in an output.
struct AppliedDictionaryCorrection {
    QUuid entryID;
    QString alias;
    QString preferred;
    qint64 replacements = 0;

    bool operator==(const AppliedDictionaryCorrection&) const = default;
};

}  // namespace venkal
