#pragma once

#include <QString>

#include <functional>
#include <optional>

namespace venkal {

// The measures of a single-line text field's chrome. The corners are square in the
// creative appearance and rounded everywhere else.
struct VenkalTextFieldChromeModel {
    bool creative = false;

    static constexpr qreal horizontalPadding = 12.0;
    static constexpr qreal minimumHeight = 34.0;
    static constexpr qreal roundedCornerRadius = 12.0;
    static constexpr qreal outlineWidth = 1.0;

    qreal cornerRadius() const { return creative ? 0.0 : roundedCornerRadius; }
};

// A selection asked for by the application: only its length counts, it always starts at
// the beginning of the text (in UTF-16 code units, as QString counts).
struct VenkalTextRange {
    qsizetype location = 0;
    qsizetype length = 0;
};

// The inputs of a selectable text, replaced at every update.
struct VenkalSelectableTextValue {
    QString text;
    std::optional<VenkalTextRange> programmaticSelection;
    std::function<void(const QString&)> onSelectionChange;
    std::function<void(const QString&)> onProgrammaticSelectionChange;
    std::function<void()> onUserInteraction;
};

// What the coordinator needs of the text view it drives.
class VenkalSelectableTextView {
public:
    virtual ~VenkalSelectableTextView() = default;
    virtual QString string() const = 0;
    // Replaces the whole content; the view styles it.
    virtual void replaceText(const QString& text) = 0;
    virtual void selectLeading(qsizetype length) = 0;
    virtual QString selectedText() const = 0;
};

// Keeps the selectable text's rules apart from the widget: a programmatic selection is
// applied only until the user first presses a key or the mouse in the view, it never
// reaches `onSelectionChange`, and `onUserInteraction` fires once.
class VenkalSelectableTextCoordinator {
public:
    explicit VenkalSelectableTextCoordinator(VenkalSelectableTextValue value);

    void attach(VenkalSelectableTextView* view) { m_view = view; }
    void detach() { m_view = nullptr; }

    const VenkalSelectableTextValue& parent() const { return m_parent; }
    bool hasUserInteracted() const { return m_hasUserInteracted; }
    bool isApplyingProgrammaticSelection() const { return m_isApplyingProgrammaticSelection; }

    // A new value from the owner.
    void update(VenkalSelectableTextValue value);
    // The text view's mouse-down or key-down, before the view handles it.
    void userInteracted();
    // The text view's selection changed, whoever changed it.
    void selectionDidChange();

private:
    VenkalSelectableTextValue m_parent;
    VenkalSelectableTextView* m_view = nullptr;
    bool m_hasUserInteracted = false;
    bool m_isApplyingProgrammaticSelection = false;
};

}  // namespace venkal
