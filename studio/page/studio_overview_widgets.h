#pragma once

#include "app/workflows/voice_workflow_connector_config.h"

#include <QList>
#include <QString>
#include <QWidget>

#include <functional>

class QLabel;

class QAbstractButton;
class QBoxLayout;

namespace venkal {

class VenkalButtonWidget;

// A titled card of the hero panel: title row with one action button, the caller's content below.
class StudioOverviewCard : public QWidget {
    Q_OBJECT
public:
    StudioOverviewCard(const QString& title, const QString& actionTitle, std::function<void()> action, QWidget* content,
        QWidget* parent = nullptr);
    QLabel* titleLabel() const { return m_title; }
    VenkalButtonWidget* actionButton() const { return m_action; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QString m_fullTitle;
    QLabel* m_title;
    VenkalButtonWidget* m_action;
};

// The profile and connections cards side by side from 736 of width (equal height), else stacked.
QWidget* makeStudioOverviewLayout(QWidget* profile, QWidget* connections, QWidget* parent = nullptr);

// The connected apps' icons in one line: 6, 4, 2 or 0 of them, whichever first fits, then "+n"
// naming the hidden ones; the whole row one accessible element naming every connector.
class StudioConnectedAppIcons : public QWidget {
    Q_OBJECT
public:
    StudioConnectedAppIcons(const QList<VoiceWorkflowConnectorConfig>& connectors, const QString& emptyTitle,
        InterfaceLanguage language, QWidget* parent = nullptr);
    // The name read for a connector: the desktop's mail drafts, notes, task lists and calendar by
    // their titles in the interface language, as every other view names them (a connector keeps
    // the name it was saved with, in the language of that day); any other app by its own name.
    static QString shownName(const VoiceWorkflowConnectorConfig& connector, InterfaceLanguage language);
    int shownIcons() const { return m_shown; }
    QString overflowText() const;
    QString overflowToolTip() const;
    // The largest of 6, 4, 2, 0 whose row fits the width (0 when none does).
    static int limitFor(int count, double width, double overflowWidth);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return { 0, 24 }; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void arrange();

    QList<VoiceWorkflowConnectorConfig> m_connectors;
    QStringList m_names;
    QList<QWidget*> m_icons;
    QLabel* m_overflow = nullptr;
    QLabel* m_empty = nullptr;
    int m_shown = 0;
};

// Segment buttons selecting one value: filled for the selection, gray otherwise, each at its
// own width; a row when they fit the width given, else a column, both leading-aligned. Made
// again for another selection.
class StudioSectionPicker : public QWidget {
    Q_OBJECT
public:
    StudioSectionPicker(const QStringList& titles, int selected, std::function<void(int)> select, QWidget* parent = nullptr);
    int selected() const { return m_selected; }
    // The buttons stand in a column: the row would not fit.
    bool isStacked() const;

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    bool rowFits(int width) const;

    int m_selected;
    QBoxLayout* m_layout = nullptr;
    QList<QAbstractButton*> m_buttons;
};

}  // namespace venkal
