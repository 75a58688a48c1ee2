#include "app/home/common_text_palette_presentation.h"

#include "app/assistants/text/expression_text_metrics.h"
#include "app/localization/venkal_copy.h"
#include "app/shortcuts/hotkey.h"


namespace venkal::common_text_palette {

namespace {

// The text of a language from a table in the languages' declared order.
QString inLanguage(InterfaceLanguage language, const std::array<const char16_t*, 8>& texts)
{
    switch (language) {
    case InterfaceLanguage::english:
        return QString::fromUtf16(texts[0]);
    case InterfaceLanguage::spanish:
        return QString::fromUtf16(texts[1]);
    case InterfaceLanguage::german:
        return QString::fromUtf16(texts[2]);
    case InterfaceLanguage::french:
        return QString::fromUtf16(texts[3]);
    case InterfaceLanguage::portuguese:
        return QString::fromUtf16(texts[4]);
    case InterfaceLanguage::chinese:
        return QString::fromUtf16(texts[5]);
    case InterfaceLanguage::japanese:
        return QString::fromUtf16(texts[6]);
    case InterfaceLanguage::korean:
        return QString::fromUtf16(texts[7]);
    }
    return QString::fromUtf16(texts[0]);
}

} // namespace

QString preview(const QString& body)
{
    return ExpressionTextMetrics::oneLinePreview(body, previewLength);
}

QString title(InterfaceLanguage language)
{
    return inLanguage(language,
        { u"Snippets", u"Fragmentos", u"Textbausteine", u"Extraits", u"Trechos", u"常用文本", u"定型文",
            u"자주 쓰는 텍스트" });
}

// Snippets are added on the Dashboard's Snippets card (Add), the one place this build has for them.
QString noSnippetHint(InterfaceLanguage language)
{
    return inLanguage(language,
        { u"Add a snippet on the Dashboard’s Snippets card before using the shortcut.",
            u"Añade un fragmento en la tarjeta Fragmentos del Panel antes de usar el atajo.",
            u"Füge auf der Karte „Textbausteine“ der Übersicht einen Textbaustein hinzu, bevor du den Kurzbefehl verwendest.",
            u"Ajoutez un extrait dans la carte Extraits du Tableau de bord avant d'utiliser le raccourci.",
            u"Adicione um trecho no cartão Trechos do Painel antes de usar o atalho.",
            u"先在仪表盘的“常用文本”卡片中新增一条常用文本。",
            u"ショートカットを使う前に、ダッシュボードの「定型文」カードで定型文を追加してください。",
            u"단축키를 사용하기 전에 대시보드의 '자주 쓰는 텍스트' 카드에서 텍스트를 추가하세요." });
}

QString copyFailed(InterfaceLanguage language)
{
    return VenkalCopy(language).text(QStringLiteral("复制失败"), QStringLiteral("Copy failed"));
}

QString emptyBody(InterfaceLanguage language)
{
    return inLanguage(language,
        { u"Add one on the Dashboard’s Snippets card first, then use the shortcut to bring it up.",
            u"Añade uno en la tarjeta Fragmentos del Panel y luego usa el atajo para abrirlo rápido.",
            u"Füge zuerst auf der Karte „Textbausteine“ der Übersicht einen hinzu, dann kannst du ihn per Kurzbefehl schnell öffnen.",
            u"Ajoutez-en un dans la carte Extraits du Tableau de bord, puis utilisez le raccourci pour l'ouvrir rapidement.",
            u"Adicione um no cartão Trechos do Painel e depois use o atalho para abrir rapidamente.",
            u"先在仪表盘的“常用文本”卡片中新增一条，之后就可以用快捷键快速调起。",
            u"まずダッシュボードの「定型文」カードで 1 件追加すると、ショートカットですぐ呼び出せます。",
            u"먼저 대시보드의 '자주 쓰는 텍스트' 카드에서 하나를 추가하면 단축키로 빠르게 불러올 수 있습니다." });
}

QString emptyTitle(InterfaceLanguage language, const LocalizedTextLookup& catalog)
{
    // Named as the palette's title and the Dashboard's card name them.
    return VenkalCopy(language, catalog).text(QStringLiteral("还没有常用文本"), QStringLiteral("No snippets yet"));
}

CommonTextPaletteController::Presentation presentation(
    const QList<CommonTextSnippet>& snippets, InterfaceLanguage language, const LocalizedTextLookup& catalog)
{
    const VenkalCopy copy(language, catalog);
    CommonTextPaletteController::Presentation shown;
    shown.title = title(language);
    // The Option modifier's name on this desktop, joined to the key as shortcut labels are.
    shown.shortcutLabel = Hotkey::symbols(Hotkey::option) + QStringLiteral("+C");
    shown.copyLabel = copy.text(QStringLiteral("复制"), QStringLiteral("Copy"));
    shown.copyName = [copy](const CommonTextPaletteController::Entry& entry) {
        return copy.templateText(QStringLiteral("复制“{0}”"), QStringLiteral("Copy \u201C{0}\u201D"), { entry.title });
    };
    shown.closeLabel = copy.text(QStringLiteral("关闭"), QStringLiteral("Close"));
    for (const CommonTextSnippet& snippet : snippets)
        shown.entries.append({ snippet.id, snippet.title, snippet.preview(), snippet.body });
    shown.emptyTitle = emptyTitle(language, catalog);
    shown.emptyBody = emptyBody(language);
    return shown;
}

} // namespace venkal::common_text_palette
