#pragma once

#include "ui-kit/animation/animated_value.h"

#include <QAbstractButton>

#include <optional>

namespace venkal {

// A sidebar entry with icon and label that folds down to its icon. Its owner sets its width
// (166 unfolded, 48 folded); the row clips to its rounded rectangle, so a folded row shows
// only its icon. The label fades along the fold animation and keeps its place.
class TarvoSidebarNavRowWidget : public QAbstractButton {
    Q_OBJECT
public:
    TarvoSidebarNavRowWidget(const QString& systemName, const std::optional<QString>& designIconName,
        const QString& label, QWidget* parent = nullptr);

    void setSelected(bool isSelected);
    bool isSelected() const { return m_isSelected; }
    // Animated with the fold animation unless `animated` is false.
    void setShowsLabel(bool showsLabel, bool animated = true);
    bool showsLabel() const { return m_showsLabel; }
    void setSystemName(const QString& systemName);
    void setLabel(const QString& label);
    QString label() const { return m_label; }
    // The label's opacity as painted now.
    qreal labelOpacity() const { return m_labelOpacity.value(); }
    // Whether the design icon was found (else the system symbol is drawn).
    bool showsDesignIcon() const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_systemName;
    std::optional<QString> m_designIconName;
    QString m_label;
    bool m_isSelected = false;
    bool m_showsLabel = true;
    AnimatedValue m_labelOpacity { 1.0 };
};

}  // namespace venkal
