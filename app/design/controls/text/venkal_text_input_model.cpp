#include "app/design/controls/text/venkal_text_input_model.h"

#include <algorithm>
#include <utility>

namespace venkal {

VenkalSelectableTextCoordinator::VenkalSelectableTextCoordinator(VenkalSelectableTextValue value)
    : m_parent(std::move(value)) {}

void VenkalSelectableTextCoordinator::update(VenkalSelectableTextValue value) {
    m_parent = std::move(value);
    if (!m_view) {
        return;
    }
    // An equal text is left alone, so the user's selection survives the update.
    if (m_view->string() != m_parent.text) {
        m_view->replaceText(m_parent.text);
    }
    if (m_parent.programmaticSelection && !m_hasUserInteracted) {
        const qsizetype length = std::clamp<qsizetype>(m_parent.programmaticSelection->length, 0, m_parent.text.size());
        m_isApplyingProgrammaticSelection = true;
        m_view->selectLeading(length);
        m_isApplyingProgrammaticSelection = false;
        if (m_view && m_parent.onProgrammaticSelectionChange) {
            m_parent.onProgrammaticSelectionChange(m_view->selectedText());
        }
    }
}

void VenkalSelectableTextCoordinator::userInteracted() {
    if (m_hasUserInteracted) {
        return;
    }
    m_hasUserInteracted = true;
    if (m_parent.onUserInteraction) {
        m_parent.onUserInteraction();
    }
}

void VenkalSelectableTextCoordinator::selectionDidChange() {
    if (m_isApplyingProgrammaticSelection || !m_view) {
        return;
    }
    if (m_parent.onSelectionChange) {
        m_parent.onSelectionChange(m_view->selectedText());
    }
}

}  // namespace venkal
