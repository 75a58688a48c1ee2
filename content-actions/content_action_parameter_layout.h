#pragma once

#include <QFont>
#include <QString>
#include <QStringList>

namespace venkal {

// Widths of the option chips, and how many of them fit the panel's 580-point row.
namespace ContentActionParameterLayout {

inline constexpr int rowBudget = 580;

// Figtree semibold 12 (the system semibold font when the face is missing).
QFont chipFont();
// The larger of (measured width, rounded up, + 24) and (characters × 7 + 24).
int optionWidth(const QString& label);
// 580 minus (chip width + 8) for each label.
int sideBySideBudget(const QStringList& siblingLabels);

} // namespace ContentActionParameterLayout

namespace ContentActionLanguageShortlist {

// How many language chips fit inline beside the sibling groups, between 1 and 4.
int inlineCapacity(const QStringList& languageLabels, const QStringList& siblingLabels, int reservedWidth);

} // namespace ContentActionLanguageShortlist

} // namespace venkal
