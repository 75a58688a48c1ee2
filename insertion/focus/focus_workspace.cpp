#include "insertion/focus/focus_workspace.h"

#include <QCoreApplication>

namespace venkal {

FocusWorkspace::~FocusWorkspace() = default;

qint64 FocusWorkspace::ownProcessIdentifier() const
{
    return QCoreApplication::applicationPid();
}

} // namespace venkal
