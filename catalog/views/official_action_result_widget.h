#pragma once

#include "app/localization/interface_language.h"
#include "catalog/official_structured_result.h"

#include <QColor>
#include <QWidget>

#include <functional>

namespace venkal {

class VenkalButtonWidget;

// An official action's structured result: the subject (when there is one), the whole body,
// and a copy button that copies subject and body and says "Copied" only when the copy
// reports success. Sized by OfficialActionResultLayout::preferredHeight. GUI thread.
class OfficialActionResultWidget final : public QWidget {
    Q_OBJECT
public:
    OfficialActionResultWidget(
        OfficialStructuredResult result, InterfaceLanguage language, QColor foreground, QWidget* parent = nullptr);

    // Copies the text and reports whether it was copied.
    std::function<void(const QString& text, std::function<void(bool)> done)> onCopy;
    // The subject's line, a blank line and the body; the body alone without a subject.
    QString copiedText() const;
    void copy();
    bool isCopyAcknowledged() const { return m_acknowledged; }

private:
    OfficialStructuredResult m_result;
    InterfaceLanguage m_language;
    VenkalButtonWidget* m_copy = nullptr;
    bool m_acknowledged = false;
};

} // namespace venkal
