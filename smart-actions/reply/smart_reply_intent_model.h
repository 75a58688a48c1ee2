#pragma once

#include "app/localization/interface_language.h"
#include "app/storage/raw_value_enum.h"

#include <QString>

#include <functional>
#include <optional>

namespace venkal {

// How the user wants to answer a request; exchanged as "accept" and "decline".
enum class SmartReplyIntentDirection { accept, decline };
// What is drafted after the question.
enum class SmartReplyFollowUpKind { reply, email };

template <> struct RawValueTable<SmartReplyIntentDirection> {
    static constexpr std::array<const char*, 2> names { "accept", "decline" };
};

// The reply-intent question as plain values: its texts in the interface language, the quick
// intents, the free explanation, and whether the primary button is enabled. The intent counts
// Unicode scalars, so a combined emoji can count as several. GUI thread.
class SmartReplyIntentModel {
public:
    using SubmitCallback = std::function<void(std::optional<SmartReplyIntentDirection>, const QString& explanation)>;

    SmartReplyIntentModel(InterfaceLanguage language, int maximumIntentCharacters, SmartReplyFollowUpKind followUpKind,
        SubmitCallback onSubmit, std::function<void()> onCancel);

    InterfaceLanguage language() const { return m_language; }
    SmartReplyFollowUpKind followUpKind() const { return m_followUpKind; }
    int maximumIntentCharacters() const { return m_maximum; }
    const std::optional<SmartReplyIntentDirection>& direction() const { return m_direction; }
    const QString& explanation() const { return m_explanation; }

    // The window's title and the view's heading.
    QString title() const;
    QString prompt() const;
    QString primaryTitle() const;
    QString cancelTitle() const;
    QString acceptTitle() const;
    QString declineTitle() const;
    QString explainTitle() const;
    // The quick intents are offered for a reply only.
    bool offersQuickIntents() const { return m_followUpKind == SmartReplyFollowUpKind::reply; }

    // The trimmed explanation, else (for a reply) the chosen direction's raw value; none
    // when there is neither.
    std::optional<QString> intent() const;
    static int scalarCount(const QString& text);
    bool isValid() const;

    void chooseDirection(SmartReplyIntentDirection direction) { m_direction = direction; }
    // "Explain your stance": the choice is cleared; the view then focuses the field.
    void explainStance() { m_direction.reset(); }
    void setExplanation(const QString& text) { m_explanation = text; }
    // The explanation goes out exactly as typed. Nothing while invalid.
    void submit() const;
    void cancel() const;

private:
    InterfaceLanguage m_language;
    int m_maximum;
    SmartReplyFollowUpKind m_followUpKind;
    SubmitCallback m_onSubmit;
    std::function<void()> m_onCancel;
    std::optional<SmartReplyIntentDirection> m_direction;
    QString m_explanation;
};

} // namespace venkal
