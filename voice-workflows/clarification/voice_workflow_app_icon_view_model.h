#pragma once

#include <QImage>
#include <QObject>
#include <QString>

#include <optional>

namespace venkal {

// What a destination's icon view shows: the icon of its resource name, or, when there is no
// such icon, a placeholder with the first character of the fallback text ("A" when that is
// empty, never upper-cased). The icon is loaded when the name is set. GUI thread.
class VoiceWorkflowAppIconViewModel : public QObject {
    Q_OBJECT
public:
    VoiceWorkflowAppIconViewModel(std::optional<QString> resourceName, QString fallbackText, qreal cornerRadius,
        qreal fallbackFontSize, QObject* parent = nullptr);

    const std::optional<QString>& resourceName() const { return m_resourceName; }
    const QString& fallbackText() const { return m_fallbackText; }
    qreal cornerRadius() const { return m_cornerRadius; }
    qreal fallbackFontSize() const { return m_fallbackFontSize; }
    void setCornerRadius(qreal radius);
    void setFallbackFontSize(qreal size);

    // The icon's picture at its own size; none shows the placeholder.
    const std::optional<QImage>& icon() const { return m_icon; }
    // The first user-perceived character of the fallback text (a whole emoji or accented
    // letter), or "A".
    QString placeholderLetter() const;

signals:
    void changed();

private:
    std::optional<QString> m_resourceName;
    QString m_fallbackText;
    qreal m_cornerRadius = 0;
    qreal m_fallbackFontSize = 0;
    std::optional<QImage> m_icon;
};

} // namespace venkal
