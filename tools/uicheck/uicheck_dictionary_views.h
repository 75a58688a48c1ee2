#pragma once

#include <QString>

class QWidget;

namespace venkal::uicheck {

// The correction-learning card in one of its four states.
enum class CorrectionCardSample { consent, candidate, updated, promoted };
void correctionCardView(QWidget* host, const QString& language, CorrectionCardSample sample);

// The personal dictionary manager over the sample hub's dictionary; `longList`: 2,000 entries,
// the list scrolled to its end (only the cards near the view are built).
enum class DictionaryManagerSample { empty, pendingItems, selecting, longList };
void dictionaryManagerView(QWidget* host, const QString& language, DictionaryManagerSample sample);
void dictionaryEntryEditorView(QWidget* host, const QString& language);
// The glossary builder with a review list (`review`: the sheet at its top; `reviewRows`: scrolled
// to the rows, a protected term's and a candidate's mode chips with their ticks), or with the
// service's refusal in place of the list, scrolled to it.
enum class GlossarySample { review, reviewRows, failed };
void dictionaryGlossaryView(QWidget* host, const QString& language, GlossarySample sample = GlossarySample::review);

} // namespace venkal::uicheck
