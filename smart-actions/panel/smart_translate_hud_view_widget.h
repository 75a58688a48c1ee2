#pragma once

#include "app/design/hud/hud_panel_window.h"
#include "smart-actions/panel/smart_translate_hud_presentation.h"
#include "smart-actions/panel/smart_translate_hud_view_model.h"

#include <QHash>
#include <QPixmap>
#include <QPointer>
#include <QWidget>

class QBoxLayout;
class QTimer;

namespace venkal {

class HUDExpansionSlot;
class HUDInputFieldWidget;

// The Smart Actions panel's content for one presentation: the status row while a spoken
// instruction runs, the draft (input row, enlarged input, hint, action strip, parameter area)
// or the result (header and the text card, structured result or writing check). It keeps
// the view state across shows of the same result and resets it for a new one; the editable
// field is kept across shows so typing is never interrupted. Every control only calls the
// presentation's callbacks. Children carry objectName = their identifier and accessibleName =
// their label ("official.action.<id>.run", "content-action-language-overflow", ...).
// Colours are read from the palette when the content is built, and again on every
// appearance change. GUI thread.
class SmartTranslateHUDViewWidget final : public QWidget, public HUDPanelShape {
    Q_OBJECT
public:
    explicit SmartTranslateHUDViewWidget(QWidget* parent = nullptr);
    ~SmartTranslateHUDViewWidget() override;

    void setPresentation(const SmartTranslateHUDPresentation& presentation);
    const SmartTranslateHUDPresentation& presentation() const { return m_presentation; }
    const SmartTranslateHUDViewState& viewState() const { return m_state; }
    // The desktop's animation switch (read at every show unless set here): on drops the draft
    // content's animations.
    void setReducesMotion(bool reduces) { m_reducesMotionOverride = reduces; }
    bool reducesMotion() const;
    // Still pictures: the pulse bars stop at this moment.
    void setFixedAnimationTime(std::optional<double> seconds);

    // The result card's controls, as their buttons run them.
    void toggleResultExpansion();
    void copyResult();
    bool isCopyDismissPending() const;

    QPainterPath paintedShape() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void rebuild();
    SmartTranslateHUDViewModel model() const;

    QWidget* buildStatusRow(QWidget* parent);
    QWidget* buildDraftContent(QWidget* parent);
    QWidget* buildInputRow(QWidget* parent);
    QWidget* buildMessageField(QWidget* parent);
    QWidget* buildActionStrip(QWidget* parent);
    QWidget* buildExpansionPanel(QWidget* parent);
    QWidget* buildParameterGroup(QWidget* parent, const ContentActionPresentationItem& item,
        ContentActionParameterKind kind, bool stacked);
    QWidget* buildResultBody(QWidget* parent);
    QWidget* buildResultHeader(QWidget* parent);
    QWidget* buildTextCard(QWidget* parent);
    QWidget* buildResultFooter(QWidget* parent);
    QWidget* closeTile(QWidget* parent);
    void showLanguagePicker(QWidget* anchor);
    void setHoveredAction(const std::optional<QString>& id, bool entering);
    void setHoveredLanguage(std::optional<TranslationTargetLanguage> language);
    // Whether the previous build showed the draft's strip and options (a ready draft): only
    // then does a change animate.
    bool hadDraft() const { return m_shownSelectedActionID.has_value(); }

    SmartTranslateHUDPresentation m_presentation;
    SmartTranslateHUDViewState m_state;
    QPointer<QWidget> m_content;
    QPointer<HUDInputFieldWidget> m_field;
    QTimer* m_copyDismiss = nullptr;
    std::optional<bool> m_reducesMotionOverride;
    // What the previous build showed, so that only a change animates.
    std::optional<QString> m_shownSelectedActionID;
    std::optional<QString> m_shownExpandedActionID;
    // Where the strip stood, so that a new build starts there and scrolls on.
    int m_shownStripOffset = 0;
    std::optional<double> m_fixedAnimationTime;
    // The options area's place as the previous build left it: its height now, and a picture
    // of the area when this build closes it.
    QPointer<HUDExpansionSlot> m_expansionSlot;
    int m_shownExpansionHeight = 0;
    QPixmap m_leavingExpansion;
    // Which option chips were selected, by open action and chip, so a chip that changes eases.
    QHash<QString, bool> m_shownChipSelection;
    QHash<QString, bool> m_builtChipSelection;
    QPointer<QWidget> m_languagePicker;
    // Distinguishes the outcome of a copy from the result it was made for.
    quint64 m_copyGeneration = 0;
};

} // namespace venkal
