#include "smart-actions/writing-check/writing_check_copy.h"

#include <array>

namespace venkal {

std::optional<WritingCheckCategory> writingCheckCategory(const QString& raw)
{
    if (raw == QLatin1String("spelling"))
        return WritingCheckCategory::spelling;
    if (raw == QLatin1String("grammar"))
        return WritingCheckCategory::grammar;
    if (raw == QLatin1String("punctuation"))
        return WritingCheckCategory::punctuation;
    return std::nullopt;
}

namespace WritingCheckCopy {

namespace {

using Row = std::array<const char*, 8>;

// English, Spanish, German, French, Portuguese, Chinese, Japanese, Korean: the order of the
// interface languages.
const std::array<Row, 14> kDeliveryLabels { {
    { "Replace", "Reemplazar", "Ersetzen", "Remplacer", "Substituir", "替换", "置換", "바꾸기" },
    { "Replace all", "Reemplazar todo", "Alle ersetzen", "Tout remplacer", "Substituir tudo", "全部替换", "すべて置換", "모두 바꾸기" },
    { "Replaced", "Reemplazado", "Ersetzt", "Remplacé", "Substituído", "已替换", "置換済み", "바뀜" },
    { "Undo", "Deshacer", "Rückgängig", "Annuler", "Desfazer", "撤销", "元に戻す", "실행 취소" },
    { "Copy replacement", "Copiar corrección", "Korrektur kopieren", "Copier la correction", "Copiar correção", "复制修改",
        "修正をコピー", "수정 복사" },
    { "Copied", "Copiado", "Kopiert", "Copié", "Copiado", "已复制", "コピー済み", "복사됨" },
    { "Copy revised text", "Copiar texto corregido", "Korrigierten Text kopieren", "Copier le texte corrigé",
        "Copiar texto corrigido", "复制修改后文本", "修正後の文をコピー", "수정된 텍스트 복사" },
    { "Preview", "Vista previa", "Vorschau", "Aperçu", "Prévia", "预览", "プレビュー", "미리 보기" },
    { "Restore", "Restaurar", "Wiederherstellen", "Rétablir", "Restaurar", "恢复", "戻す", "복원" },
    { "Copy changes to use in your document.", "Copia las correcciones en tu documento.",
        "Korrekturen kopieren und im Dokument einfügen.", "Copiez les corrections dans votre document.",
        "Copie as correções para o documento.", "复制修改后，粘贴到原文中。", "修正をコピーして元の文書に貼り付けます。",
        "수정 내용을 복사해 문서에 붙여 넣으세요." },
    { "Changes apply to the selected text.", "Los cambios se aplican al texto seleccionado.",
        "Änderungen gelten für den ausgewählten Text.", "Les corrections modifient le texte sélectionné.",
        "As alterações se aplicam ao texto selecionado.", "修改将应用到选中的原文。", "選択した元の文を修正します。",
        "선택한 원문에 수정이 적용됩니다." },
    { "Text changed. Run Writing Check again.", "El texto cambió. Vuelve a revisarlo.", "Der Text wurde geändert. Erneut prüfen.",
        "Le texte a changé. Relancez la correction.", "O texto mudou. Revise novamente.", "原文已变化，请重新检查。",
        "原文が変わりました。再度チェックしてください。", "원문이 변경되었습니다. 다시 검사하세요." },
    { "Couldn't verify the change. Check your document.", "No se pudo verificar el cambio. Revisa el documento.",
        "Änderung nicht bestätigt. Dokument prüfen.", "Modification non vérifiée. Vérifiez le document.",
        "Não foi possível verificar a alteração. Confira o documento.", "无法确认修改，请检查原文。",
        "変更を確認できません。文書を確認してください。", "수정을 확인할 수 없습니다. 문서를 확인하세요." },
    { "Couldn't replace. Copy the change instead.", "No se pudo reemplazar. Copia la corrección.",
        "Ersetzen nicht möglich. Korrektur kopieren.", "Remplacement impossible. Copiez la correction.",
        "Não foi possível substituir. Copie a correção.", "无法替换，请复制修改。", "置換できません。修正をコピーしてください。",
        "바꿀 수 없습니다. 수정 내용을 복사하세요." },
} };

} // namespace

QString delivery(DeliveryLabel label, InterfaceLanguage language)
{
    return interface_language::textInRow(language, kDeliveryLabels.at(static_cast<std::size_t>(label)));
}

QString categoryLabel(WritingCheckCategory category, InterfaceLanguage language)
{
    switch (category) {
    case WritingCheckCategory::spelling:
        return interface_language::localized(language, QStringLiteral("拼写"), QStringLiteral("Spelling"));
    case WritingCheckCategory::grammar:
        return interface_language::localized(language, QStringLiteral("语法"), QStringLiteral("Grammar"));
    case WritingCheckCategory::punctuation:
        return interface_language::localized(language, QStringLiteral("标点"), QStringLiteral("Punctuation"));
    }
    return {};
}

QString droppedNotice(InterfaceLanguage language)
{
    return interface_language::localized(language, QStringLiteral("部分建议无法应用，请逐条检查。"),
        QStringLiteral("Some suggestions could not be applied. Review each change."));
}

QString emptyState(int droppedCount, InterfaceLanguage language)
{
    if (droppedCount >= 1)
        return droppedNotice(language);
    return interface_language::localized(language, QStringLiteral("没有发现需要修改的地方"), QStringLiteral("Nothing to fix"));
}

QString ignoreLabel(InterfaceLanguage language)
{
    return interface_language::localized(language, QStringLiteral("忽略"), QStringLiteral("Ignore"));
}

QString copyFailedNotice(InterfaceLanguage language)
{
    return interface_language::localized(language, QStringLiteral("复制失败，请重试。"), QStringLiteral("Couldn't copy the result. Please try again."));
}

} // namespace WritingCheckCopy

} // namespace venkal
