#include "voice-command-flow/copy/voice_command_preview_copy.h"

#include "voice-commands/models/capability/voice_command_capability_snapshot.h"
#include "voice-commands/models/capability/voice_command_outcome_availability.h"
#include "voice-commands/models/preview/voice_command_field_value.h"

#include <gtest/gtest.h>

#include <functional>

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
    EXPECT_EQ(int(Key::useDate) + 1, 122);
    EXPECT_EQ(Copy::rawValue(Key(0)), QStringLiteral("pendingVozudiRidi"));
    EXPECT_EQ(Copy::rawValue(Key::recoveryFailedToOpen), QStringLiteral("recoveryFailedToOpen"));
    EXPECT_EQ(Copy::key(QStringLiteral("title")), Key::title);
    EXPECT_EQ(Copy::key(QStringLiteral("Title")), std::nullopt);
    EXPECT_EQ(Copy::key(QStringLiteral("start_time")), std::nullopt);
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

namespace venkal {
namespace {

TEST(VoiceCommandPreviewCopy, TheBatchLimitIsInEveryLanguageWhateverTheCount)
{
    for (InterfaceLanguage language : kLanguages) {
        SCOPED_TRACE(int(language));
        EXPECT_TRUE(Copy::text(Key::overLimit, language, 3).contains(QLatin1String("10")));
        EXPECT_EQ(Copy::text(Key::overLimit, language, 3), Copy::text(Key::overLimit, language));
    }
    EXPECT_EQ(Copy::text(Key::overLimit, InterfaceLanguage::japanese),
        QString::fromUtf8("一度に最大10件です。選択を減らすか、分けて作成してください。"));
}

TEST(VoiceCommandPreviewCopy, NamesArePlacedWhereEachLanguageWantsThem)
{
    const struct {
        const char* label;
        std::function<QString(InterfaceLanguage)> text;
        const char* texts[8];
    } cases[] = {
        { "connect", [](InterfaceLanguage l) { return Copy::connectAppNamed(QStringLiteral("Notion"), l); },
            { "Connect Notion", "Conectar Notion", "Notion verbinden", "Connecter Notion", "Conectar Notion", "连接 Notion",
                "Notion に接続", "Notion 연결" } },
        { "edit", [](InterfaceLanguage l) { return Copy::editField(QStringLiteral("X"), l); },
            { "Edit X", "Editar X", "X bearbeiten", "Modifier X", "Editar X", "编辑X", "Xを編集", "X 편집" } },
        { "countdown", [](InterfaceLanguage l) { return Copy::createdCountdown(2, l); },
            { "Created (2s)", "Creado (2s)", "Erstellt (2s)", "Créé (2s)", "Criado (2s)", "已创建（2秒）", "作成済み（2秒）",
                "생성됨 (2초)" } },
        { "countdown below 1", [](InterfaceLanguage l) { return Copy::createdCountdown(-3, l); },
            { "Created (0s)", "Creado (0s)", "Erstellt (0s)", "Créé (0s)", "Criado (0s)", "已创建（0秒）", "作成済み（0秒）",
                "생성됨 (0초)" } },
        { "context", [](InterfaceLanguage l) { return Copy::preferenceContext(VoiceCommandPreferenceContext::personal, l); },
            { "Personal", "Personal", "Privat", "Personnel", "Pessoal", "个人", "個人", "개인" } },
        { "submitted to a named app",
            [](InterfaceLanguage l) { return Copy::acceptedStatus(QStringLiteral("notion"), QStringLiteral("provider_accepted"), l); },
            { "Submitted to Notion", "Enviado a Notion", "An Notion übermittelt", "Envoyé à Notion", "Enviado ao Notion",
                "已提交至 Notion", "Notionに送信済み", "Notion에 제출됨" } },
        { "sent to an unnamed app",
            [](InterfaceLanguage l) { return Copy::acceptedStatus(QStringLiteral("gmail"), QStringLiteral("provider_read_back"), l); },
            { "Sent · check the app", "Enviado · revisa la app", "Gesendet · in der App prüfen", "Envoyé · vérifiez l’app",
                "Enviado · verifique o app", "已发出 · 请在目标 App 中查看", "送信済み · アプリで確認", "전송됨 · 앱에서 확인" } },
        { "sent to a named app",
            [](InterfaceLanguage l) { return Copy::acceptedStatus(QStringLiteral("obsidian"), QStringLiteral("other"), l); },
            { "Sent · check Obsidian", "Enviado · revisa Obsidian", "Gesendet · in Obsidian prüfen", "Envoyé · vérifiez Obsidian",
                "Enviado · verifique o Obsidian", "已发出 · 请在 Obsidian 中查看", "送信済み · Obsidianで確認",
                "전송됨 · Obsidian에서 확인" } },
    };
    for (const auto& c : cases) {
        for (std::size_t language = 0; language < std::size(kLanguages); ++language) {
            SCOPED_TRACE(std::string(c.label) + " " + std::to_string(language));
            EXPECT_EQ(c.text(kLanguages[language]), QString::fromUtf8(c.texts[language]));
        }
    }
}

TEST(VoiceCommandPreviewCopy, AnAppIsNamedByWhatItIsOnThisDesktopItsOwnSpellingOrItsLocalName)
{
    const struct {
        const char* connectorID;
        std::optional<QString> localName;
        InterfaceLanguage language;
        const char* name;
    } cases[] = {
        { "apple_mail", std::nullopt, InterfaceLanguage::english, "Mail drafts" },
        { "apple_notes", QStringLiteral("Ignored"), InterfaceLanguage::german, "Notizen" },
        { "apple_reminders", std::nullopt, InterfaceLanguage::english, "Tasks" },
        { "apple_calendar", std::nullopt, InterfaceLanguage::japanese, "カレンダー" },
        { "flomo", QStringLiteral("Flomo Pro"), InterfaceLanguage::english, "flomo" },
        { "notion", std::nullopt, InterfaceLanguage::chinese, "Notion" },
        { "todoist", QStringLiteral("  Todoist Work\n"), InterfaceLanguage::english, "Todoist Work" },
        { "todoist", QStringLiteral(" \n "), InterfaceLanguage::english, "Choose app" },
        { "todoist", std::nullopt, InterfaceLanguage::chinese, "选择 App" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.connectorID);
        EXPECT_EQ(Copy::appName(QString::fromLatin1(c.connectorID), QStringLiteral("any.key"), c.language, c.localName),
            QString::fromUtf8(c.name));
    }
    // The mail draft's acceptance is its own text, whatever the evidence.
    EXPECT_EQ(Copy::acceptedStatus(QStringLiteral("apple_mail"), QStringLiteral("provider_accepted"), InterfaceLanguage::english),
        Copy::text(Key::mailAccepted, InterfaceLanguage::english));
}

// A write into a desktop store that was sent but not proven tells where to look: the application
// the note's destination names (Gnote, not the kind's word "Notes"), the calendar and the vault by
// the names their cards give them, and a mail draft by its folder.
TEST(VoiceCommandPreviewCopy, ASentWriteIntoADesktopStoreNamesTheApplicationToLookIn)
{
    const struct {
        const char* connectorID;
        InterfaceLanguage language;
        const char* line;
    } cases[] = {
        { "apple_notes", InterfaceLanguage::english, "Sent \u00B7 check Gnote" },
        { "apple_notes", InterfaceLanguage::german, "Gesendet \u00B7 in Gnote pr\u00FCfen" },
        { "apple_notes", InterfaceLanguage::japanese, "\u9001\u4FE1\u6E08\u307F \u00B7 Gnote\u3067\u78BA\u8A8D" },
        { "apple_calendar", InterfaceLanguage::english, "Sent \u00B7 check Calendar" },
        { "apple_calendar", InterfaceLanguage::french, "Envoy\u00E9 \u00B7 v\u00E9rifiez Calendrier" },
        { "obsidian", InterfaceLanguage::english, "Sent \u00B7 check Obsidian" },
        { "apple_mail", InterfaceLanguage::english, "Saved to Drafts" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.connectorID) + " " + std::to_string(int(c.language)));
        EXPECT_EQ(Copy::acceptedStatus(QString::fromLatin1(c.connectorID), QStringLiteral("issued_without_explicit_failure"), c.language),
            QString::fromUtf8(c.line));
    }
}

TEST(VoiceCommandPreviewCopy, StatusKeysOfAvailabilityAndValidation)
{
    using Availability = VoiceCommandCapabilityAvailability;
    const std::pair<Availability, std::optional<Key>> availability[] = {
        { Availability::ready, std::nullopt }, { Availability::connectRequired, Key::appUnavailable },
        { Availability::setupRequired, Key::needsReview }, { Availability::permissionRequired, Key::reconnect },
        { Availability::reconnectRequired, Key::reconnect }, { Availability::chooseTarget, Key::selectTarget },
        { Availability::temporarilyUnavailable, Key::retry }, { Availability::stale, Key::reconnect },
        { Availability::notSupported, Key::noAppForKind }, { Availability::cancelled, Key::cancelled },
    };
    for (const auto& [state, key] : availability) {
        SCOPED_TRACE(int(state));
        EXPECT_EQ(Copy::availabilityStatusKey(state), key);
    }

    using State = VoiceCommandValidationState;
    const struct {
        const char* label;
        State state;
        QStringList missing;
        QStringList invalid;
        std::optional<Key> key;
    } validations[] = {
        { "ready, fields listed", State::ready, { "start" }, { "cc" }, std::nullopt },
        { "a relationship", State::needsInput, { "start" }, { "execution_relationship" }, Key::unsupportedRelationship },
        { "no start, bad recipients", State::needsInput, { "start" }, { "recipients" }, Key::missingTime },
        { "an unsupported field", State::needsInput, {}, { "title", "populated_field_not_supported" }, Key::incompatibleApp },
        { "a missing body", State::needsInput, { "body" }, { "cc" }, Key::needsReview },
        { "cancelled, nothing listed", State::cancelled, {}, {}, Key::cancelled },
        { "needs input, nothing listed", State::needsInput, {}, {}, Key::needsReview },
        { "only addresses", State::needsInput, {}, { "cc", "bcc" }, Key::reviewEmailAddresses },
        { "addresses and a title", State::needsInput, {}, { "cc", "title" }, Key::needsReview },
    };
    for (const auto& c : validations) {
        SCOPED_TRACE(c.label);
        VoiceCommandOutcomeValidation validation;
        validation.state = c.state;
        validation.missingFields = c.missing;
        validation.invalidFields = c.invalid;
        EXPECT_EQ(Copy::semanticStatusKey(validation), c.key);
    }
}

} // namespace
} // namespace venkal
