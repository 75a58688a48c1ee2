#include "platform/system/thread_name.h"

#include <QByteArray>

#include <pthread.h>

namespace venkal {

void nameThisThread(QByteArrayView name)
{
    const QByteArray cut = name.left(15).toByteArray();
    pthread_setname_np(pthread_self(), cut.constData());
}

} // namespace venkal
