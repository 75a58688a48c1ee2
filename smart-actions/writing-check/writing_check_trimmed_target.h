#pragma once

#include "insertion/selection/writing_check_target_transport.h"

#include <QString>

#include <memory>

namespace venkal {

// The field's target seen through the text a writing check was sent: the selection with its
// leading and trailing white space and line ends set aside. Ranges in the sent text land on the
// same characters of the field, and the expected text is the whole selection again.
class WritingCheckTrimmedTarget final : public WritingCheckTargetTransport {
public:
    // The transport the delivery writes through: `target` itself when the sent text is the raw
    // text, a trimmed view of it when the sent text is the raw text without its surrounding
    // white space, none otherwise (an empty sent text included).
    static std::shared_ptr<WritingCheckTargetTransport> bind(
        std::shared_ptr<WritingCheckTargetTransport> target, const QString& rawText, const QString& sentText);

    WritingCheckTrimmedTarget(std::shared_ptr<WritingCheckTargetTransport> base, QString prefix, QString suffix);

    QCoro::Task<WritingCheckMutationOutcome> replace(
        QString expectedSource, AccessibilityRange range, QString replacement) override;
    void invalidate() override;

    const QString& prefix() const { return m_prefix; }
    const QString& suffix() const { return m_suffix; }

private:
    std::shared_ptr<WritingCheckTargetTransport> m_base;
    QString m_prefix;
    QString m_suffix;
};

} // namespace venkal
