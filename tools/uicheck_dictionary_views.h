#pragma once

#include <QString>

class QWidget;

namespace venkal::uicheck {

// The correction-learning card in one of its four states.
enum class CorrectionCardSample { consent, candidate, updated, promoted };
void correctionCardView(QWidget* host, const QString& language, CorrectionCardSample sample);

// The personal dictionary manager over the sample hub's dictionary.
enum class DictionaryManagerSample { empty, pendingItems, selecting };
void dictionaryManagerView(QWidget* host, const QString& language, DictionaryManagerSample sample);
void dictionaryEntryEditorView(QWidget* host, const QString& language);
// The glossary builder with a review list.
void dictionaryGlossaryView(QWidget* host, const QString& language);

} // namespace venkal::uicheck
