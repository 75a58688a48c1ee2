#pragma once

#include "app/actions/writing_check_states.h"
#include "app/localization/interface_language.h"

#include <QColor>
#include <QWidget>

#include <functional>
#include <memory>

namespace venkal {

// The writing check's suggestions: one row "original → replacement" each, with a copy button
// that copies the replacement and marks the row only when the copy reports success; the
// empty-state text without suggestions, and a notice when some were left out. The delivery
// model is shared with the work that reports into it; once invalidated, late answers are
// dropped. GUI thread.
class WritingCheckSuggestionsWidget final : public QWidget {
    Q_OBJECT
public:
    struct Style {
        QColor primaryText;
        QColor secondaryText;
        QColor rowFill;
        QColor rowStroke;
        QColor controlStroke;
    };

    WritingCheckSuggestionsWidget(WritingCheckResult content, InterfaceLanguage language, Style style, int listHeight,
        std::shared_ptr<WritingCheckDelivery> delivery, QWidget* parent = nullptr);

    std::function<void(const QString& text, std::function<void(bool)> done)> onCopy;
    void copyRow(int index);

private:
    WritingCheckResult m_content;
    InterfaceLanguage m_language;
    std::shared_ptr<WritingCheckDelivery> m_delivery;
};

} // namespace venkal
