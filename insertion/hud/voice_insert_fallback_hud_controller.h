#pragma once

#include <QObject>
#include <QSize>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace venkal {

class VenkalHUDScreenContext;
class VoiceInsertFallbackHUDPanelHost;
enum class InterfaceLanguage;

// The small floating panel that offers a dictated result which was not written into the
// focused field, or was written without confirmation: re-insert it, copy it, or close. The
// owner decides when it shows and what the actions do; the panel never takes the keyboard
// focus, so a re-insert goes straight to the application the user was typing in. Without a
// panel host it keeps the presentation and shows nothing. GUI thread only.
class VoiceInsertFallbackHUDController : public QObject {
    Q_OBJECT
public:
    struct Presentation {
        // Language of the button labels.
        InterfaceLanguage interfaceLanguage {};
        // Already localized by the caller.
        QString title;
        // Shown only when it holds more than white space.
        std::optional<QString> detail;
        // The dictated result.
        QString text;
        // The whole text in a scrollable box instead of a one-line preview.
        bool showsExpandedPreview = false;
        // The line is not dictated words but a short line of the panel's own (a kept
        // recording's time): shown whole, never cut to the preview's first words or characters.
        bool showsWholeText = false;
        // Absent actions hide their buttons; without onClose Escape is passed on.
        std::function<void()> onReinsert;
        std::function<void()> onCopy;
        std::function<void()> onClose;
        // The two buttons under other names, for an offer that is not a text to insert (a
        // kept recording's "Discard" and "Send again"); absent: "Re-insert" and "Copy".
        std::optional<QString> reinsertLabel;
        std::optional<QString> copyLabel;

        static constexpr int compactWidth = 312;
        static constexpr int expandedWidth = 360;
        static constexpr int compactHeight = 128;
        static constexpr int compactHeightWithDetail = 160;
        static constexpr int expandedHeight = 236;
        // Words (or, for kana, CJK ideographs and Hangul, characters) of the one-line preview.
        static constexpr int previewLimit = 12;

        int panelWidth() const;
        int panelHeight() const;
        QSize panelSize() const { return { panelWidth(), panelHeight() }; }
        // The trimmed detail, empty when there is none to show.
        QString shownDetail() const;
        // Runs of white space folded to one space and trimmed; the text unchanged when that
        // leaves nothing.
        QString normalizedText() const;
        // What the scrollable box shows: the text with its line breaks and tabs, as it would be
        // written (a text held back for its line breaks must show them), its outer white space
        // trimmed; the text unchanged when that leaves nothing.
        QString boxText() const;
        // The first twelve words (characters for Japanese, Chinese and Korean scripts) with
        // "…" when there are more; with showsWholeText, the text whole as boxText() gives it.
        QString previewText() const;
        // The button labels in the presentation's language.
        QString reinsertTitle() const;
        QString copyTitle() const;
        // The close control's name, which a screen reader reads.
        QString closeTitle() const;
    };

    explicit VoiceInsertFallbackHUDController(std::function<void()> willPresent = {}, QObject* parent = nullptr);
    ~VoiceInsertFallbackHUDController() override;

    // Shows or refreshes the panel with the presentation, in front, without taking the focus.
    void show(Presentation presentation);
    // Takes the panel off screen and forgets the presentation's actions. Harmless when hidden.
    void hide();
    // Places the panel on the HUD screen; nothing without a panel or a screen.
    void position();
    // Escape on the panel: closes through onClose and answers true; false (passed on) without it.
    bool handleEscape();

    const std::optional<Presentation>& currentPresentation() const { return m_current; }
    bool isVisible() const;

    void setWillPresent(std::function<void()> willPresent) { m_willPresent = std::move(willPresent); }
    void setPanelHost(std::unique_ptr<VoiceInsertFallbackHUDPanelHost> host);
    VoiceInsertFallbackHUDPanelHost* panelHost() const { return m_host.get(); }
    const std::shared_ptr<VenkalHUDScreenContext>& placementContext() const { return m_placementContext; }
    void setPlacementContext(std::shared_ptr<VenkalHUDScreenContext> context) { m_placementContext = std::move(context); }

signals:
    void presentationChanged();

private:
    std::function<void()> m_willPresent;
    std::unique_ptr<VoiceInsertFallbackHUDPanelHost> m_host;
    std::shared_ptr<VenkalHUDScreenContext> m_placementContext;
    std::optional<Presentation> m_current;
};

} // namespace venkal
