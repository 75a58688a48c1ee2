#include "voice-commands/panel/copy/voice_command_preview_copy.h"

#include <gtest/gtest.h>

namespace venkal {
namespace {

using Copy = VoiceCommandPreviewCopy;
using Key = Copy::Key;

constexpr InterfaceLanguage kLanguages[] = { InterfaceLanguage::english, InterfaceLanguage::spanish, InterfaceLanguage::german,
    InterfaceLanguage::french, InterfaceLanguage::portuguese, InterfaceLanguage::chinese, InterfaceLanguage::japanese,
    InterfaceLanguage::korean };

TEST(VoiceCommandPreviewCopy, TheCountTextsPutTheCountWhereEachLanguageWantsItWithOneSingular)
{
    const struct {
        Key key;
        std::optional<qint64> count;
        const char* texts[8];
    } cases[] = {
        { Key::confirmCreate, 1,
            { "Create 1 item", "Crear 1 elemento", "1 Element erstellen", "Créer 1 élément", "Criar 1 item", "创建 1 项",
                "1件を作成", "1개 생성" } },
        { Key::confirmCreate, 3,
            { "Create 3 items", "Crear 3 elementos", "3 Elemente erstellen", "Créer 3 éléments", "Criar 3 itens", "创建 3 项",
                "3件を作成", "3개 생성" } },
        { Key::confirmCreate, std::nullopt,
            { "Create 0 items", "Crear 0 elementos", "0 Elemente erstellen", "Créer 0 éléments", "Criar 0 itens", "创建 0 项",
                "0件を作成", "0개 생성" } },
        { Key::readyCount, -2,
            { "Ready: -2", "Listos: -2", "Bereit: -2", "Prêts : -2", "Prontos: -2", "可创建 -2 项", "作成可能: -2", "준비됨: -2" } },
        { Key::pendingCount, 12,
            { "Needs attention: 12", "Por resolver: 12", "Zu klären: 12", "À vérifier : 12", "A resolver: 12", "待处理 12 项",
                "要確認: 12", "확인 필요: 12" } },
        // Any other key ignores the count.
        { Key::created, 5, { "Created", "Creado", "Erstellt", "Créé", "Criado", "已创建", "作成済み", "생성됨" } },
    };
    for (const auto& c : cases) {
        for (std::size_t language = 0; language < std::size(kLanguages); ++language) {
            SCOPED_TRACE(Copy::rawValue(c.key).toStdString() + " " + std::to_string(language));
            EXPECT_EQ(Copy::text(c.key, kLanguages[language], c.count), QString::fromUtf8(c.texts[language]));
        }
    }
}

TEST(VoiceCommandPreviewCopy, EveryKeyIsNamedByItsRawValueAndHasATextInEveryLanguage)
{
    for (int index = 0; index <= int(Key::clearTargetDefault); ++index) {
        const Key key = Key(index);
        const QString name = Copy::rawValue(key);
        SCOPED_TRACE(name.toStdString());
        EXPECT_EQ(Copy::key(name), key);
        for (InterfaceLanguage language : kLanguages) {
            const QString text = Copy::text(key, language, 2);
            EXPECT_FALSE(text.trimmed().isEmpty());
            EXPECT_FALSE(text.contains(QLatin1String("{0}")));
        }
    }
    EXPECT_EQ(Copy::rawValue(Key::recoveryFailedToOpen), QStringLiteral("recoveryFailedToOpen"));
    EXPECT_EQ(Copy::key(QStringLiteral("Created")), std::nullopt) << "names are case-sensitive";
    EXPECT_EQ(Copy::key(QString()), std::nullopt);
}

TEST(VoiceCommandPreviewCopy, OutcomeTypesAreTheKindKeysTexts)
{
    const struct {
        VoiceCommandOutcomeKind kind;
        Key key;
        const char* japanese;
    } cases[] = {
        { VoiceCommandOutcomeKind::calendarEvent, Key::calendar, "カレンダー" },
        { VoiceCommandOutcomeKind::note, Key::note, "メモ" },
        { VoiceCommandOutcomeKind::reminder, Key::reminder, "リマインダー" },
        { VoiceCommandOutcomeKind::task, Key::task, "タスク" },
        { VoiceCommandOutcomeKind::draft, Key::draft, "下書き" },
    };
    for (const auto& c : cases) {
        for (InterfaceLanguage language : kLanguages)
            EXPECT_EQ(Copy::outcomeType(c.kind, language), Copy::text(c.key, language));
        EXPECT_EQ(Copy::outcomeType(c.kind, InterfaceLanguage::japanese), QString::fromUtf8(c.japanese));
    }
}

} // namespace
} // namespace venkal
