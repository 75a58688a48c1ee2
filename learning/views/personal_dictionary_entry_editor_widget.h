#pragma once

#include "learning/views/personal_dictionary_entry_editor_model.h"

#include <QWidget>

#include <memory>

class QLineEdit;

namespace venkal {

class VenkalButtonWidget;

// The "Edit entry" sheet's content: header with the close button, the preferred term, aliases
// and domain fields, the application-mode segments, and Save. Children carry the names
// "title", "close", "preferred", "aliases", "domain", "mode-protectedTerm",
// "mode-contextualCandidate" and "save".
class PersonalDictionaryEntryEditorWidget : public QWidget {
    Q_OBJECT
public:
    explicit PersonalDictionaryEntryEditorWidget(
        std::unique_ptr<PersonalDictionaryEntryEditorModel> model, QWidget* parent = nullptr);
    ~PersonalDictionaryEntryEditorWidget() override;

    PersonalDictionaryEntryEditorModel& model() const { return *m_model; }

private:
    void refreshModeSegments();

    std::unique_ptr<PersonalDictionaryEntryEditorModel> m_model;
    VenkalButtonWidget* m_protected = nullptr;
    VenkalButtonWidget* m_contextual = nullptr;
};

} // namespace venkal
