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

QString noSnippetHint(InterfaceLanguage language)
{
    return inLanguage(language,
        { u"Add a common text in Venkal Assistants before using the shortcut.",
            u"Añade un texto común en Asistentes de Venkal antes de usar el atajo.",
            u"Füge vor dem Verwenden des Kurzbefehls einen häufigen Text in Venkal-Assistenten hinzu.",
            u"Ajoutez un texte courant dans Assistants Venkal avant d'utiliser le raccourci.",
            u"Adicione um texto comum em Assistentes Venkal antes de usar o atalho.", u"先在 Venkal 助手新增一条常用文本。",
            u"ショートカットを使う前に、Venkal アシスタントで常用テキストを追加してください。",
            u"단축키를 사용하기 전에 Venkal 어시스턴트에서 자주 쓰는 텍스트를 추가하세요." });
}

QString copyFailed(InterfaceLanguage language)
{
    return VenkalCopy(language).text(QStringLiteral("复制失败"), QStringLiteral("Copy failed"));
}

QString emptyBody(InterfaceLanguage language)
{
    return inLanguage(language,
        { u"Add one in Venkal Assistants first, then use the shortcut to bring it up.",
            u"Añade uno en Asistentes de Venkal y luego usa el atajo para abrirlo rápido.",
            u"Füge zuerst einen in Venkal-Assistenten hinzu, dann kannst du ihn per Kurzbefehl schnell öffnen.",
            u"Ajoutez-en un dans Assistants Venkal, puis utilisez le raccourci pour l'ouvrir rapidement.",
            u"Adicione um em Assistentes Venkal e depois use o atalho para abrir rapidamente.",
            u"去 Venkal 助手新增一条，之后就可以用快捷键快速调起。",
            u"まず Venkal アシスタントで 1 件追加すると、ショートカットですぐ呼び出せます。",
            u"먼저 Venkal 어시스턴트에서 하나를 추가하면 단축키로 빠르게 불러올 수 있습니다." });
}

QString emptyTitle(InterfaceLanguage language, const LocalizedTextLookup& catalog)
{
    return VenkalCopy(language, catalog).text(QStringLiteral("还没有常用文本"), QStringLiteral("No common texts yet"));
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
    shown.closeLabel = copy.text(QStringLiteral("关闭"), QStringLiteral("Close"));
    for (const CommonTextSnippet& snippet : snippets)
        shown.entries.append({ snippet.id, snippet.title, snippet.preview(), snippet.body });
    shown.emptyTitle = emptyTitle(language, catalog);
    shown.emptyBody = emptyBody(language);
    return shown;
}

} // namespace venkal::common_text_palette
