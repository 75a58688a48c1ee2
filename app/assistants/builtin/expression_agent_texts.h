#pragma once

#include <QJsonObject>
#include <QString>

namespace venkal::expression_agent_texts {

// The assistants' shipped texts (resources/assistants/expression_agent_texts.json), parsed on
// first use and kept until released; a use after a release parses them again. The object
// returned stays whole however long a caller holds it. A text is a JSON string or a list of
// lines joined by line feeds.
QJsonObject table();
// Drops the kept table, once the start that compared the assistants in every language is over.
void release();
// How often the table was parsed in this process (what a release costs the uses after it).
int parseCount();
// The text under a path of keys in the table; empty when the path holds none.
QString text(std::initializer_list<const char*> path);

} // namespace venkal::expression_agent_texts
