#include "voice-command-flow/copy/voice_command_preview_copy.h"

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
    for (int index = 0; index <= int(Key::useDate); ++index) {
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

VoiceWorkflowPlanStep stepOf(const QString& id, std::optional<QString> outcomeID, const QString& kind)
{
    VoiceWorkflowPlanStep step;
    step.id = id;
    step.outcomeID = std::move(outcomeID);
    step.kind = kind;
    return step;
}

TEST(VoiceCommandPreviewCopy, AffectedActionKindsFollowTheStepsThatCreateTheOutcomes)
{
    const QList<VoiceWorkflowPlanStep> steps = {
        stepOf("s1", QStringLiteral("  o1\n"), "create_note"),
        stepOf("o2", QStringLiteral(" "), "create_task"),
        stepOf("s3", std::nullopt, "create_page"),
        stepOf("s4", QStringLiteral("o1"), "create_note"),
        stepOf("s5", QStringLiteral("o9"), "create_reminder"),
    };
    EXPECT_EQ(Copy::affectedActionKinds({ "o1", "o2" }, steps), (QStringList { "create_note", "create_task", "create_note" }));
    EXPECT_EQ(Copy::affectedActionKinds({ "s3" }, steps), QStringList { "create_page" }) << "no outcome: the step's own id";
    EXPECT_EQ(Copy::affectedActionKinds({ "s1" }, steps), QStringList {}) << "a named outcome hides the step id";
    EXPECT_TRUE(Copy::affectedActionKinds({}, steps).isEmpty());
}

TEST(VoiceCommandPreviewCopy, AClarificationQuestionAsksForTheDetailAndNamesTheItemOnlyWhenAllAgree)
{
    const struct {
        const char* label;
        const char* requestKind;
        const char* requestField;
        const char* fieldName;
        QStringList actionKinds;
        InterfaceLanguage language;
        const char* expected;
    } cases[] = {
        { "an app to choose, whatever the fields", "destination_choice", "start_date_target_token", "start_date", {},
            InterfaceLanguage::chinese, "选择 App" },
        { "a location to choose", "field_value", "notes_target_token", "title", {}, InterfaceLanguage::english,
            "Choose location" },
        { "a date for notes", "field_value", "start_date", "start_date", { "create_note", "create_page" },
            InterfaceLanguage::english, "Add the date · Note" },
        { "a date for a note and a task", "field_value", "start_date", "start_date", { "create_note", "create_task" },
            InterfaceLanguage::english, "Add the date" },
        { "an unknown action kind", "field_value", "title", "title", { "create_note", "send_fax" }, InterfaceLanguage::german,
            "Titel ergänzen" },
        { "a start time for an event", "field_value", "start", "start_datetime", { "create_calendar_event" },
            InterfaceLanguage::french, "Ajouter l’heure de début · Calendrier" },
        { "a duration for drafts", "field_value", "x", "duration", { "create_email_draft", "create_reply_draft" },
            InterfaceLanguage::japanese, "終了時刻または所要時間を追加 · 下書き" },
        { "the content", "field_value", "body", "content", { "create_memo" }, InterfaceLanguage::korean, "내용 추가 · 메모" },
        { "any other detail", "field_value", "recipients", "recipients", { "create_reminder" }, InterfaceLanguage::portuguese,
            "Adicione o detalhe necessário · Lembrete" },
        { "an end time, Spanish", "field_value", "end", "end_time", {}, InterfaceLanguage::spanish,
            "Añade la hora de fin o la duración" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(Copy::clarificationQuestion(QString::fromUtf8(c.requestKind), QString::fromUtf8(c.requestField),
                      QString::fromUtf8(c.fieldName), c.actionKinds, c.language),
            QString::fromUtf8(c.expected));
    }
    EXPECT_EQ(Copy::outcomeKind(QStringLiteral("Create_note")), std::nullopt) << "action kinds compare exactly";
}

} // namespace
} // namespace venkal
