#pragma once

#include "onboarding/demos/voice/venkal_onboarding_example_list_model.h"

#include <QWidget>

namespace venkal {

class VenkalOnboardingExampleRowWidget;

// The example rows, top to bottom; each row one accessible element that reads the app's name
// and the request together. The highlight moves with an ease-in-out fade.
class VenkalOnboardingExampleListWidget : public QWidget {
    Q_OBJECT
public:
    explicit VenkalOnboardingExampleListWidget(VenkalOnboardingExampleList model, QWidget* parent = nullptr);

    const VenkalOnboardingExampleList& model() const { return m_model; }
    void setHighlightedIndex(std::optional<qsizetype> index);
    // The tint drawn behind row `row` now: 0 to the highlight's opacity.
    qreal rowTint(qsizetype row) const;
    // Where the requests start, from the list's left edge: one position for every row.
    qreal requestLeft() const;

    QSize sizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    friend class VenkalOnboardingExampleRowWidget;
    void measure();
    void place();

    VenkalOnboardingExampleList m_model;
    QList<VenkalOnboardingExampleRowWidget*> m_rows;
};

} // namespace venkal
