#pragma once

#include <QJsonObject>
#include <QString>

namespace venkal::expression_agent_texts {

// The assistants' shipped texts (resources/assistants/expression_agent_texts.json), read and
// parsed once on first use. A text is a JSON string or a list of lines joined by line feeds.
const QJsonObject& table();
// The text under a path of keys in the table; empty when the path holds none.
QString text(std::initializer_list<const char*> path);

} // namespace venkal::expression_agent_texts
