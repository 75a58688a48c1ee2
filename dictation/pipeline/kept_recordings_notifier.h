#pragma once

#include <QObject>

namespace venkal {

// Tells the views that list the account's kept recordings (History) that one was kept, sent
// or discarded. One per hub (hubKeptRecordingsNotifier). GUI thread.
class KeptRecordingsNotifier final : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;

signals:
    void changed();
};

} // namespace venkal
