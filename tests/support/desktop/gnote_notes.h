#pragma once

#include <QString>
#include <QStringList>

namespace venkal::testing {

// Gnote's notes on a desktop's bus (TestDesktop::Options::notes), read over its remote control
// as an independent client reads them: every note's address (none when Gnote does not answer),
// and a note's whole text, its first line the title (empty when it does not answer).
QStringList gnoteNotes(const QString& busAddress);
QString gnoteNoteText(const QString& busAddress, const QString& uri);

} // namespace venkal::testing
