#pragma once

#include "app/actions/content_action_kind.h"

#include <QString>

namespace venkal {

// What the Smart Actions panel reads of a content action: which it is and what it does.
struct ContentActionDefinition {
    QString id;
    ContentActionKind kind = ContentActionKind::translate;
    // The symbol of its chip ("character.book.closed"); a name the catalog lacks draws nothing.
    QString systemImageName;
    // The chip's tooltip and accessibility hint, already in the interface language.
    QString helpText;

    friend bool operator==(const ContentActionDefinition&, const ContentActionDefinition&) = default;
};

// One action as the panel shows it: its definition and its title in the interface language.
struct ContentActionPresentationItem {
    ContentActionDefinition definition;
    QString title;

    friend bool operator==(const ContentActionPresentationItem&, const ContentActionPresentationItem&) = default;
};

} // namespace venkal
