#pragma once

#include "app/shell/about/about_page_model.h"

#include <QAbstractButton>
#include <QList>
#include <QWidget>

#include <memory>

namespace venkal {

class SettingsIconWidget;
class TarvoRootViewModel;
class TrackedTextLabel;

// The square control at the end of an About row: a 20-point icon in a 48 square outlined with
// corners of 4. The whole square is the hit area.
class AboutActionIconButton : public QAbstractButton {
    Q_OBJECT
public:
    static constexpr int side = 48;
    static constexpr qreal iconSide = 20;

    explicit AboutActionIconButton(QWidget* parent = nullptr);

    void setIcon(const QString& systemName, const std::optional<QString>& designIcon);
    QString systemName() const { return m_systemName; }
    std::optional<QString> designIcon() const { return m_designIcon; }
    // Whether the design icon is drawn (else the symbol).
    bool drawsDesignIcon() const;

    QSize sizeHint() const override { return QSize(side, side); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_systemName;
    std::optional<QString> m_designIcon;
};

// One row of the About page: icon, title and wrapping body, and the trailing control.
class AboutActionRowWidget : public QWidget {
    Q_OBJECT
public:
    static constexpr int minimumRowHeight = 90;

    AboutActionRowWidget(const AboutPageModel::Row& row, std::function<void()> pressed, QWidget* parent = nullptr);

    void setRow(const AboutPageModel::Row& row);
    const AboutPageModel::Row& row() const { return m_row; }
    AboutActionIconButton* control() const { return m_control; }
    TrackedTextLabel* titleLabel() const { return m_title; }
    TrackedTextLabel* bodyLabel() const { return m_body; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    AboutPageModel::Row m_row;
    SettingsIconWidget* m_icon;
    TrackedTextLabel* m_title;
    TrackedTextLabel* m_body;
    AboutActionIconButton* m_control;
};

// The About page: the title, the hero (brand mark, name, tagline, version) and the rows. It
// follows the hub and the root view's state in place.
class AboutPageWidget : public QWidget {
    Q_OBJECT
public:
    explicit AboutPageWidget(TarvoRootViewModel& root, QWidget* parent = nullptr);
    AboutPageWidget(TarvoRootViewModel& root, AboutPageModel::Links links, QWidget* parent = nullptr);
    ~AboutPageWidget() override;

    void refresh();
    AboutPageModel& model() const { return *m_model; }
    TrackedTextLabel* title() const { return m_title; }
    TrackedTextLabel* tagline() const { return m_tagline; }
    TrackedTextLabel* versionLabel() const { return m_version; }
    // The rows as shown now.
    QList<AboutActionRowWidget*> rows() const;
    AboutActionRowWidget* row(AboutPageModel::RowKind kind) const;

private:
    class RowsColumn;
    class BrandMark;

    std::unique_ptr<AboutPageModel> m_model;
    TarvoRootViewModel& m_root;
    TrackedTextLabel* m_title;
    TrackedTextLabel* m_tagline;
    TrackedTextLabel* m_version;
    RowsColumn* m_rows;
};

}  // namespace venkal
