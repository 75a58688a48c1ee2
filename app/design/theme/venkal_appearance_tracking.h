#pragma once

#include <QPointer>
#include <QWidget>

#include <functional>

namespace venkal {

// Rebuilds the content of a panel, window or sheet after every change of the palette: the
// old content (with whatever state only it held) is destroyed and `build` makes it anew,
// reading the new palette. `generation` starts at 0 and grows by one per change.
class VenkalAppearanceTracking : public QWidget {
    Q_OBJECT
public:
    VenkalAppearanceTracking(std::function<QWidget*(QWidget* parent)> build, QWidget* parent = nullptr);

    int generation() const { return m_generation; }
    QWidget* content() const { return m_content; }

signals:
    void rebuilt(int generation);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void rebuild();

    std::function<QWidget*(QWidget*)> m_build;
    QPointer<QWidget> m_content;
    int m_generation = 0;
};

}  // namespace venkal
