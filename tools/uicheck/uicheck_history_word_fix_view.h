#pragma once

#include <QString>

class QWidget;

namespace venkal::uicheck {

// The word-fix sheet of a dictation, with a fix typed in; `failed` shows it after a save the
// dictionary refused.
void historyWordFixView(QWidget* host, const QString& language, bool failed);

} // namespace venkal::uicheck
