#pragma once

#include "app/localization/interface_language.h"

#include <QAbstractButton>
#include <QList>
#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

namespace venkal {

struct VoiceCommandPreviewAttentionItem;
struct VoiceCommandPreviewOutcome;
struct VoiceCommandSourceInput;

// A small button that copies the plan's content (one outcome, the whole plan, or one input) as
// plain text through its writer and says in its own label how that went: "Copied" after a
// write, "Copy failed" after a refused one, back to its first words once the content changes.
// A write that answers after the content changed says nothing. Painted: a symbol and the label
// in Figtree Medium 12, in the host's text colour; disabled while there is nothing to copy.
class VoiceCommandContentCopyButton final : public QAbstractButton {
    Q_OBJECT
public:
    // Writes the text; true when it got there.
    using Writer = std::function<QCoro::Task<bool>(QString)>;

    VoiceCommandContentCopyButton(Writer writer, QWidget* parent = nullptr);
    ~VoiceCommandContentCopyButton() override;

    void setContent(const QList<VoiceCommandPreviewOutcome>& outcomes, const QList<VoiceCommandPreviewAttentionItem>& attentionItems,
        const QList<VoiceCommandSourceInput>& sourceInputs, bool all, InterfaceLanguage language);
    const QString& contentText() const { return m_contentText; }
    // The item a screen reader hears the button is for, beside its label; none for none.
    void setItemName(const QString& item);
    // None before any copy (and again after the content changed), else whether it was written.
    const std::optional<bool>& succeeded() const { return m_succeeded; }
    QString label() const;
    QString symbolName() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void press();
    void settle();

    Writer m_writer;
    InterfaceLanguage m_language = InterfaceLanguage::english;
    bool m_all = false;
    bool m_mailForm = false;
    QString m_contentText;
    QString m_itemName;
    std::optional<bool> m_succeeded;
    // Each content change and each press: an answer for an older one is dropped.
    quint64 m_generation = 0;
};

} // namespace venkal
