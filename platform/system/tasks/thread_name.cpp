#include "platform/system/tasks/thread_name.h"

#include <QByteArray>

#include <algorithm>

#include <pthread.h>

namespace venkal {

void nameThisThread(QByteArrayView name)
{
    const QByteArray cut(name.data(), std::min<qsizetype>(name.size(), 15));
    pthread_setname_np(pthread_self(), cut.constData());
}

} // namespace venkal
