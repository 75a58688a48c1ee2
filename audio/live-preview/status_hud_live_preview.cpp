#include "audio/live-preview/status_hud_live_preview.h"

#include <array>

namespace venkal {

namespace {

QString livePreviewWithoutLeadingSpace(const QString& text)
{
    qsizetype start = 0;
    while (start < text.size() && text.at(start).isSpace())
        ++start;
    return text.mid(start);
}

// Rows in the order of InterfaceLanguage: english, spanish, german, french, portuguese,
// chinese, japanese, korean. Columns: badge, hint, finalizing, listening.
constexpr std::array<std::array<const char*, 4>, 8> kLivePreviewCopyRows { {
    { "Live preview", "Finalized when you stop", "Finalizing \u2014 the result replaces this", "Listening\u2026" },
    { "Vista previa en vivo", "Se finaliza al terminar", "Finalizando: el resultado la reemplaza",
        "Escuchando\u2026" },
    { "Live-Vorschau", "Fertig nach dem Stopp", "Wird finalisiert \u2013 Ergebnis folgt", "H\u00f6rt zu \u2026" },
    { "Aper\u00e7u en direct", "Finalis\u00e9 \u00e0 l\u2019arr\u00eat", "Finalisation : le r\u00e9sultat le remplace",
        "\u00c0 l\u2019\u00e9coute\u2026" },
    { "Pr\u00e9via ao vivo", "Finalizado ao parar", "Finalizando: o resultado a substitui", "Ouvindo\u2026" },
    { "\u5b9e\u65f6\u9884\u89c8", "\u7ed3\u675f\u5f55\u97f3\u540e\u6574\u7406",
        "\u6b63\u5728\u6574\u7406\uff0c\u7ed3\u679c\u4f1a\u66ff\u6362\u8fd9\u6bb5\u9884\u89c8",
        "\u6b63\u5728\u8046\u542c\u2026" },
    { "\u30e9\u30a4\u30d6\u30d7\u30ec\u30d3\u30e5\u30fc",
        "\u9332\u97f3\u3092\u6b62\u3081\u308b\u3068\u4ed5\u4e0a\u3052\u307e\u3059",
        "\u4ed5\u4e0a\u3052\u4e2d\u3002\u7d50\u679c\u306b\u7f6e\u304d\u63db\u308f\u308a\u307e\u3059",
        "\u805e\u304d\u53d6\u308a\u4e2d\u2026" },
    { "\uc2e4\uc2dc\uac04 \ubbf8\ub9ac\ubcf4\uae30", "\ub179\uc74c\uc744 \ub9c8\uce58\uba74 \uc815\ub9ac\ub3fc\uc694",
        "\uc815\ub9ac \uc911 \u00b7 \uacb0\uacfc\ub85c \ubc14\ub00c\uc5b4\uc694", "\ub4e3\ub294 \uc911\u2026" },
} };

} // namespace

StatusHUDLivePreview::Copy StatusHUDLivePreview::Copy::localLivePreview(InterfaceLanguage language)
{
    const auto index = static_cast<size_t>(language);
    const auto& row = kLivePreviewCopyRows.at(index < kLivePreviewCopyRows.size() ? index : 0);
    return { QString::fromUtf8(row[0]), QString::fromUtf8(row[1]), QString::fromUtf8(row[2]),
        QString::fromUtf8(row[3]) };
}

StatusHUDLivePreview::StatusHUDLivePreview(QObject* parent) : QObject(parent) { }

void StatusHUDLivePreview::update(
    const QString& finalized, const QString& volatileText, bool isProcessing, const Copy& copy)
{
    const QString shownFinalized = livePreviewWithoutLeadingSpace(finalized);
    const QString shownVolatile = shownFinalized.isEmpty() ? livePreviewWithoutLeadingSpace(volatileText) : volatileText;
    m_isActive = true;
    if (m_finalized != shownFinalized) {
        m_finalized = shownFinalized;
        emit finalizedChanged();
    }
    if (m_volatileText != shownVolatile) {
        m_volatileText = shownVolatile;
        emit volatileTextChanged();
    }
    if (m_isProcessing != isProcessing) {
        m_isProcessing = isProcessing;
        emit isProcessingChanged();
    }
    if (!(m_copy == copy)) {
        m_copy = copy;
        emit copyChanged();
    }
}

void StatusHUDLivePreview::clear()
{
    m_isActive = false;
    m_finalized.clear();
    emit finalizedChanged();
    m_volatileText.clear();
    emit volatileTextChanged();
    m_isProcessing = false;
    emit isProcessingChanged();
}

} // namespace venkal

#include "moc_status_hud_live_preview.cpp"
