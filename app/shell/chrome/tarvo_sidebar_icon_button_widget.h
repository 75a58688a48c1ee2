#pragma once

#include <QAbstractButton>

namespace venkal {

// A square, icon-only sidebar entry. The tooltip is its label; every colour is read from the
// palette while it paints.
class TarvoSidebarIconButtonWidget : public QAbstractButton {
    Q_OBJECT
public:
    TarvoSidebarIconButtonWidget(const QString& systemName, const QString& label, bool isSelected,
        QWidget* parent = nullptr);

    void setSelected(bool isSelected);
    bool isSelected() const { return m_isSelected; }
    QString systemName() const { return m_systemName; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    bool hitButton(const QPoint& pos) const override;

private:
    QString m_systemName;
    bool m_isSelected;
};

}  // namespace venkal
