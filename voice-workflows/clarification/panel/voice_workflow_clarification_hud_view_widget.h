#pragma once

#include "app/design/hud/hud_panel_window.h"

#include <QPointer>
#include <QWidget>

class QScrollArea;
class QVBoxLayout;

namespace venkal {

class HUDInputFieldWidget;
class TrackedTextLabel;
class VenkalMenuChromeWidget;
class VoiceWorkflowClarificationHUDViewModel;

// The clarification panel's content: the 520 px card centred in the panel with 16 px of see-through
// margin, holding the header, the question, the validation line, the answer area (numbered option
// rows, the free-text field, or the bundle form with one pop-up menu per item) and the footer.
// It draws from its model, repaints when the form changes and forwards clicks, hovers and keys to
// the model. The card takes the keys of the option list (also held, repeating keys); what it does
// not handle goes on to the panel. Children are named after the system's parts
// ("clarification-option-0", "clarification-free-text", "clarification-continue", ...). GUI thread.
class VoiceWorkflowClarificationHUDViewWidget final : public QWidget, public HUDPanelShape {
    Q_OBJECT
public:
    explicit VoiceWorkflowClarificationHUDViewWidget(QWidget* parent = nullptr);
    ~VoiceWorkflowClarificationHUDViewWidget() override;

    // Takes the model and builds the card from it; the previous model and content go once the
    // event loop turns (a click that led here may still be on the stack).
    void setModel(VoiceWorkflowClarificationHUDViewModel* model);
    VoiceWorkflowClarificationHUDViewModel* model() const;

    QRectF cardRect() const;
    QPainterPath paintedShape() const override;
    // The free-text field of a single question; null without one.
    HUDInputFieldWidget* freeTextField() const;

    // The card's outline by appearance: width and the inner white stroke's opacity.
    static qreal outlineWidth();
    static qreal innerWhiteOpacity();
    static QColor shellOutline();

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void rebuild();
    void syncFromForm();
    QWidget* buildHeader(QWidget* parent);
    QWidget* buildValidationLine(QWidget* parent);
    QWidget* buildOptionList(QWidget* parent);
    QWidget* buildFreeText(QWidget* parent, bool isStandalone);
    QWidget* buildBundleForm(QWidget* parent);
    QWidget* buildBundleItem(QWidget* parent, int index);
    QWidget* buildFooter(QWidget* parent);
    void showFirstMissingBundleAnswer();

    QPointer<VoiceWorkflowClarificationHUDViewModel> m_model;
    QPointer<QWidget> m_content;
    QPointer<HUDInputFieldWidget> m_field;
    QPointer<QWidget> m_fieldBox;
    QPointer<QWidget> m_validationLine;
    QPointer<TrackedTextLabel> m_validationText;
    QList<QPointer<QWidget>> m_rows;
    QList<QPointer<HUDInputFieldWidget>> m_bundleFields;
    QList<QPointer<VenkalMenuChromeWidget>> m_bundleMenus;
    QPointer<QScrollArea> m_bundleScroll;
    QMetaObject::Connection m_formConnection;
    bool m_syncing = false;
    // The bundle's refusal was shown at the last sync.
    bool m_bundleRefused = false;
};

} // namespace venkal
