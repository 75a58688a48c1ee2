#pragma once

#include <QAbstractButton>
#include <QString>

#include <optional>

class QLabel;

namespace venkal {

class VenkalOnboardingSymbolWidget;

// One of the readiness step's two paths as a selectable card: icon tile, title, and the
// detail or, when the path cannot be taken now, the reason in its place. An unavailable card
// is dimmed, not disabled: a click on it changes nothing.
class VenkalOnboardingReadinessChoiceWidget : public QAbstractButton {
    Q_OBJECT
public:
    struct Choice {
        bool isLive = false;
        QString systemImage;
        QString title;
        QString detail;
        std::optional<QString> unavailableReason;
    };

    explicit VenkalOnboardingReadinessChoiceWidget(Choice choice, QWidget* parent = nullptr);

    const Choice& choice() const { return m_choice; }
    bool isAvailable() const { return !m_choice.unavailableReason.has_value(); }
    bool isSelected() const { return m_selected; }
    void update(Choice choice, bool selected);
    QLabel* lineLabel() const { return m_line; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void place();

    Choice m_choice;
    bool m_selected = false;
    VenkalOnboardingSymbolWidget* m_icon = nullptr;
    QLabel* m_title = nullptr;
    QLabel* m_line = nullptr;
};

} // namespace venkal
