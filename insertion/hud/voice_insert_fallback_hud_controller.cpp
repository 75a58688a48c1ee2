#include "insertion/hud/voice_insert_fallback_hud_controller.h"

#include "insertion/hud/hud_panel_placement.h"
#include "insertion/hud/voice_insert_fallback_hud_panel_host.h"

#include <QLoggingCategory>
#include <QRegularExpression>
#include <QTextBoundaryFinder>

#include <array>

Q_LOGGING_CATEGORY(lcFallbackHUD, "venkal.hud.fallback")

namespace venkal {

VoiceInsertFallbackHUDPanelHost::~VoiceInsertFallbackHUDPanelHost() = default;

namespace {

bool fallbackPreviewCutsByCharacter(const QString& text)
{
    for (const char32_t scalar : text.toUcs4()) {
        if ((scalar >= 0x3040 && scalar <= 0x30FF) || (scalar >= 0x4E00 && scalar <= 0x9FFF)
            || (scalar >= 0x3400 && scalar <= 0x4DBF) || (scalar >= 0xAC00 && scalar <= 0xD7AF))
            return true;
    }
    return false;
}

// Grapheme clusters, so an emoji sequence or a combining mark is never split.
QStringList fallbackPreviewCharacters(const QString& text)
{
    QStringList characters;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype start = 0;
    while (finder.toNextBoundary() != -1) {
        const qsizetype end = finder.position();
        characters.append(text.mid(start, end - start));
        start = end;
    }
    return characters;
}

// Rows in the order of the interface languages: English, Spanish, German, French, Portuguese,
// Chinese, Japanese, Korean.
constexpr std::array<const char*, 8> kFallbackReinsertTitles { "Re-insert", "Volver a insertar", "Wieder einfügen",
    "Réinsérer", "Reinserir", "重新插入", "再挿入", "다시 삽입" };
constexpr std::array<const char*, 8> kFallbackCopyTitles { "Copy", "Copiar", "Kopieren", "Copier", "Copiar", "复制",
    "コピー", "복사" };
constexpr std::array<const char*, 8> kFallbackCloseTitles { "Close", "Cerrar", "Schließen", "Fermer", "Fechar", "关闭",
    "閉じる", "닫기" };

QString fallbackTitle(const std::array<const char*, 8>& row, InterfaceLanguage language)
{
    const auto index = static_cast<std::size_t>(language);
    return QString::fromUtf8(row.at(index < row.size() ? index : 0));
}

} // namespace

QString VoiceInsertFallbackHUDController::Presentation::reinsertTitle() const
{
    return reinsertLabel.value_or(fallbackTitle(kFallbackReinsertTitles, interfaceLanguage));
}

QString VoiceInsertFallbackHUDController::Presentation::copyTitle() const
{
    return copyLabel.value_or(fallbackTitle(kFallbackCopyTitles, interfaceLanguage));
}

QString VoiceInsertFallbackHUDController::Presentation::closeTitle() const
{
    return fallbackTitle(kFallbackCloseTitles, interfaceLanguage);
}

int VoiceInsertFallbackHUDController::Presentation::panelWidth() const
{
    return showsExpandedPreview ? expandedWidth : compactWidth;
}

int VoiceInsertFallbackHUDController::Presentation::panelHeight() const
{
    if (showsExpandedPreview)
        return expandedHeight;
    return shownDetail().isEmpty() ? compactHeight : compactHeightWithDetail;
}

QString VoiceInsertFallbackHUDController::Presentation::shownDetail() const
{
    return detail ? detail->trimmed() : QString();
}

QString VoiceInsertFallbackHUDController::Presentation::normalizedText() const
{
    static const QRegularExpression whitespaceRun(QStringLiteral("\\s+"), QRegularExpression::UseUnicodePropertiesOption);
    const QString folded = QString(text).replace(whitespaceRun, QStringLiteral(" ")).trimmed();
    return folded.isEmpty() ? text : folded;
}

QString VoiceInsertFallbackHUDController::Presentation::boxText() const
{
    const QString trimmed = text.trimmed();
    return trimmed.isEmpty() ? text : trimmed;
}

QString VoiceInsertFallbackHUDController::Presentation::previewText() const
{
    const QString normalized = normalizedText();
    if (normalized.isEmpty())
        return text;
    // As written: a time's own narrow no-break space keeps its "AM" with it.
    if (showsWholeText)
        return boxText();
    const QString ellipsis = QStringLiteral("\u2026");
    if (fallbackPreviewCutsByCharacter(normalized)) {
        const QStringList characters = fallbackPreviewCharacters(normalized);
        if (characters.size() <= previewLimit)
            return normalized;
        return characters.mid(0, previewLimit).join(QString()) + ellipsis;
    }
    static const QRegularExpression whitespace(QStringLiteral("\\s"), QRegularExpression::UseUnicodePropertiesOption);
    const QStringList words = normalized.split(whitespace, Qt::SkipEmptyParts);
    if (words.size() <= previewLimit)
        return normalized;
    return words.mid(0, previewLimit).join(QLatin1Char(' ')) + ellipsis;
}

VoiceInsertFallbackHUDController::VoiceInsertFallbackHUDController(std::function<void()> willPresent, QObject* parent)
    : QObject(parent)
    , m_willPresent(std::move(willPresent))
{
}

VoiceInsertFallbackHUDController::~VoiceInsertFallbackHUDController() = default;

void VoiceInsertFallbackHUDController::setPanelHost(std::unique_ptr<VoiceInsertFallbackHUDPanelHost> host)
{
    m_host = std::move(host);
}

bool VoiceInsertFallbackHUDController::isVisible() const
{
    return m_host ? m_host->hasPanel() && m_host->isPanelVisible() : m_current.has_value();
}

void VoiceInsertFallbackHUDController::show(Presentation presentation)
{
    if (m_willPresent)
        m_willPresent();
    qCInfo(lcFallbackHUD).noquote() << "show" << (presentation.showsExpandedPreview ? "expanded" : "compact")
                                    << "reinsert:" << static_cast<bool>(presentation.onReinsert);
    m_current = std::move(presentation);
    if (m_host) {
        std::optional<QPoint> origin;
        if (const std::optional<ScreenDescription> screen = m_host->currentScreen(m_placementContext.get()))
            origin = HUDPanelPlacement::origin(screen->frame, screen->visibleFrame, m_host->sizeOf(*m_current));
        m_host->show(*this, *m_current, origin);
    }
    emit presentationChanged();
}

void VoiceInsertFallbackHUDController::hide()
{
    const bool wasShown = m_current.has_value();
    // Dropping the presentation drops its close action too, so a late Escape does nothing.
    m_current.reset();
    if (m_host && m_host->hasPanel())
        m_host->hide();
    if (wasShown)
        emit presentationChanged();
}

void VoiceInsertFallbackHUDController::position()
{
    if (!m_host || !m_host->hasPanel())
        return;
    if (const std::optional<ScreenDescription> screen = m_host->currentScreen(m_placementContext.get()))
        m_host->setOrigin(HUDPanelPlacement::origin(screen->frame, screen->visibleFrame, m_host->panelSize()));
}

bool VoiceInsertFallbackHUDController::handleEscape()
{
    if (!m_current || !m_current->onClose)
        return false;
    const std::function<void()> onClose = m_current->onClose;
    onClose();
    return true;
}

} // namespace venkal

#include "moc_voice_insert_fallback_hud_controller.cpp"
