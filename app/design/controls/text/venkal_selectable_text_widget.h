#pragma once

#include "app/design/controls/text/venkal_text_input_model.h"

#include <QTextEdit>
#include <QWidget>

#include <functional>
#include <memory>

namespace venkal {

// The read-only text view that records the user's first mouse or key press before the
// event does anything else, so the interaction is known before the selection it causes.
class VenkalInteractionReportingTextView : public QTextEdit {
    Q_OBJECT
public:
    explicit VenkalInteractionReportingTextView(QWidget* parent = nullptr);
    std::function<void()> onUserInteraction;

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
};

// A selectable, non-editable text whose selection the application can drive (a leading
// part, until the user touches it) and observe (the user's selections only).
class VenkalSelectableTextWidget : public QWidget, private VenkalSelectableTextView {
    Q_OBJECT
public:
    explicit VenkalSelectableTextWidget(VenkalSelectableTextValue value, QWidget* parent = nullptr);
    ~VenkalSelectableTextWidget() override;

    void update(VenkalSelectableTextValue value);
    const VenkalSelectableTextCoordinator& coordinator() const { return *m_coordinator; }
    VenkalInteractionReportingTextView* textView() const { return m_textView; }

private:
    QString string() const override;
    void replaceText(const QString& text) override;
    void selectLeading(qsizetype length) override;
    QString selectedText() const override;

    std::unique_ptr<VenkalSelectableTextCoordinator> m_coordinator;
    VenkalInteractionReportingTextView* m_textView;
};

}  // namespace venkal
