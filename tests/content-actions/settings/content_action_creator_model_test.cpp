#include "content-actions/settings/content_action_creator_model.h"
#include "tests/support/runner/test_wait.h"

#include <gtest/gtest.h>

#include <coroutine>
#include <deque>
#include <memory>

namespace venkal {
namespace {

using Kind = VoiceWorkflowConnectorKind;
using Mode = ContentActionOutputMode;

VoiceWorkflowConnectorConfig creatorConnector(Kind kind, bool enabled = true)
{
    VoiceWorkflowConnectorConfig connector;
    connector.kind = kind;
    connector.isEnabled = enabled;
    return connector;
}

// Holds each save until the test answers it: none for stored, else the refusal's text.
struct CreatorSaveGate {
    using Answer = std::optional<QString>;
    struct Waiting {
        std::coroutine_handle<> handle;
        Answer* result;
    };
    std::deque<Waiting> waiting;
    QList<ContentActionDefinition> saved;

    struct Wait {
        CreatorSaveGate& gate;
        Answer result;
        bool await_ready() const noexcept { return false; }
        void await_suspend(std::coroutine_handle<> handle) { gate.waiting.push_back({ handle, &result }); }
        Answer await_resume() const noexcept { return result; }
    };
    void answer(Answer result)
    {
        ASSERT_FALSE(waiting.empty());
        const Waiting next = waiting.front();
        waiting.pop_front();
        *next.result = result;
        next.handle.resume();
    }
};

QCoro::Task<std::optional<QString>> gatedCreatorSave(std::shared_ptr<CreatorSaveGate> gate, ContentActionDefinition definition)
{
    gate->saved.append(definition);
    co_return co_await CreatorSaveGate::Wait { *gate };
}

class ContentActionCreator : public ::testing::Test {
protected:
    std::unique_ptr<ContentActionCreatorModel> makeModel(std::optional<ContentActionDefinition> initial = std::nullopt)
    {
        ContentActionCreatorModel::Inputs inputs;
        inputs.initialAction = std::move(initial);
        inputs.connectors = [this] { return connectors; };
        inputs.language = [this] { return language; };
        inputs.save = [gate = gate](ContentActionDefinition definition) { return gatedCreatorSave(gate, std::move(definition)); };
        inputs.dismiss = [this] { ++dismissals; };
        auto model = std::make_unique<ContentActionCreatorModel>(std::move(inputs));
        model->appeared();
        return model;
    }

    static ContentActionDefinition storedAction(Mode mode, std::optional<Kind> kind)
    {
        ContentActionDefinition action;
        action.id = QStringLiteral("custom.stored");
        action.title = QStringLiteral("Stored");
        action.outputMode = mode;
        action.kind = mode == Mode::text ? ContentActionKind::customText : ContentActionKind::createInApp;
        action.origin = mode == Mode::text ? ContentActionOrigin::custom : ContentActionOrigin::connector;
        action.instruction = QStringLiteral("Stored instruction");
        action.connectorKind = kind;
        return action;
    }

    QList<VoiceWorkflowConnectorConfig> connectors;
    InterfaceLanguage language = InterfaceLanguage::english;
    std::shared_ptr<CreatorSaveGate> gate = std::make_shared<CreatorSaveGate>();
    int dismissals = 0;
};

TEST(ContentActionCreatorDestinations, EnabledNoteConnectorsOnceEachInRawValueOrder)
{
    const QList<VoiceWorkflowConnectorConfig> connectors { creatorConnector(Kind::obsidianVault),
        creatorConnector(Kind::notionAPI), creatorConnector(Kind::appleCalendar), creatorConnector(Kind::flomoMCP, false),
        creatorConnector(Kind::appleNotes), creatorConnector(Kind::notionAPI), creatorConnector(Kind::todoistAPI) };
    EXPECT_EQ(ContentActionCreatorModel::connectedNoteDestinationKinds(connectors),
        (QList<Kind> { Kind::appleNotes, Kind::notionAPI, Kind::obsidianVault }));
}

TEST_F(ContentActionCreator, SaveRuleIsCheckedInItsOrder)
{
    connectors = { creatorConnector(Kind::notionAPI) };
    struct Case {
        const char* name;
        QString title;
        Mode mode;
        QString instruction;
        std::optional<Kind> destination;
        bool canSave;
    };
    const QString limit = QString(QChar(u'a')).repeated(1500);
    // A flag and its combining marks are one character each as a reader counts them.
    const QString perceived = QStringLiteral("🇩🇪").repeated(1500);
    const std::vector<Case> cases {
        { "blank name", QStringLiteral(" \n "), Mode::text, QStringLiteral("Do it"), std::nullopt, false },
        { "text without instruction", QStringLiteral("Tidy"), Mode::text, QStringLiteral("  "), std::nullopt, false },
        { "text at the limit", QStringLiteral("Tidy"), Mode::text, limit, std::nullopt, true },
        { "text past the limit", QStringLiteral("Tidy"), Mode::text, limit + QLatin1Char('b'), std::nullopt, false },
        { "limit counted in characters", QStringLiteral("Tidy"), Mode::text, perceived, std::nullopt, true },
        { "create to a connected destination", QStringLiteral("Keep"), Mode::create, QString(), Kind::notionAPI, true },
        { "create to one not connected", QStringLiteral("Keep"), Mode::create, QString(), Kind::flomoMCP, false },
        { "create with old instruction past the limit", QStringLiteral("Keep"), Mode::create, limit + QLatin1Char('b'),
            Kind::notionAPI, false },
    };
    for (const Case& c : cases) {
        auto model = makeModel();
        model->setTitle(c.title);
        model->setInstruction(c.instruction);
        model->setOutputMode(c.mode);
        if (c.destination)
            model->setConnectorKind(*c.destination);
        EXPECT_EQ(model->canSave(), c.canSave) << c.name;
    }
    auto model = makeModel();
    model->setInstruction(limit + QLatin1Char('b'));
    EXPECT_TRUE(model->instructionExceedsLimit());
    EXPECT_EQ(model->instructionCounter(), QStringLiteral("1501 / 1500"));
}

TEST_F(ContentActionCreator, NoConnectedNoteAppShowsTheWarningAndKeepsSaveDisabled)
{
    connectors = { creatorConnector(Kind::todoistAPI), creatorConnector(Kind::appleNotes, false) };
    auto model = makeModel();
    model->setTitle(QStringLiteral("Keep"));
    model->setOutputMode(Mode::create);
    EXPECT_TRUE(model->connectedNoteDestinations().isEmpty());
    EXPECT_FALSE(model->canSave());
    EXPECT_EQ(model->missingDestinationTitle(), QStringLiteral("No connected note app"));
    language = InterfaceLanguage::german;
    EXPECT_EQ(model->missingDestinationTitle(), QStringLiteral("Keine verbundene Notiz-App"));
}

TEST_F(ContentActionCreator, DestinationFollowsTheConnectorsOnlyForANewAction)
{
    connectors = { creatorConnector(Kind::notionAPI) };
    auto created = makeModel();
    EXPECT_EQ(created->connectorKind(), Kind::notionAPI) << "chosen as the sheet appears";
    connectors.append(creatorConnector(Kind::appleNotes));
    created->connectorsChanged();
    EXPECT_EQ(created->connectorKind(), Kind::notionAPI) << "the choice is still connected";
    connectors = { creatorConnector(Kind::appleNotes), creatorConnector(Kind::notionAPI, false) };
    created->connectorsChanged();
    EXPECT_EQ(created->connectorKind(), Kind::appleNotes);

    // Editing keeps a destination that is no longer connected until the user picks one.
    auto edited = makeModel(storedAction(Mode::create, Kind::flomoMCP));
    EXPECT_EQ(edited->connectorKind(), Kind::flomoMCP);
    edited->connectorsChanged();
    EXPECT_EQ(edited->connectorKind(), Kind::flomoMCP);
    EXPECT_FALSE(edited->canSave());
    edited->setConnectorKind(Kind::appleNotes);
    EXPECT_TRUE(edited->canSave());

    // Switching an edited text action to create picks the first connected destination.
    auto switched = makeModel(storedAction(Mode::text, std::nullopt));
    EXPECT_EQ(switched->connectorKind(), Kind::flomoMCP);
    switched->moveResultSelection(Qt::RightArrow);
    EXPECT_EQ(switched->outputMode(), Mode::create);
    EXPECT_EQ(switched->connectorKind(), Kind::appleNotes);
    switched->moveResultSelection(Qt::UpArrow);
    EXPECT_EQ(switched->outputMode(), Mode::create);
    switched->moveResultSelection(Qt::LeftArrow);
    EXPECT_EQ(switched->outputMode(), Mode::text);
}

TEST_F(ContentActionCreator, AnEditedCreateActionStartsWithoutAnInstruction)
{
    connectors = { creatorConnector(Kind::appleNotes) };
    auto model = makeModel(storedAction(Mode::create, Kind::appleNotes));
    EXPECT_TRUE(model->isEditing());
    EXPECT_EQ(model->sheetTitle(), QStringLiteral("Edit Zuviz Arazer"));
    EXPECT_EQ(model->saveTitle(), QStringLiteral("Save"));
    EXPECT_TRUE(model->instruction().isEmpty());
    EXPECT_TRUE(model->canSave());
    model->setOutputMode(Mode::text);
    EXPECT_FALSE(model->canSave()) << "text needs an instruction";
}

TEST_F(ContentActionCreator, SavesBuildTheDefinitionOfEachModeAndRetriesKeepOneDraftID)
{
    connectors = { creatorConnector(Kind::obsidianVault) };
    auto model = makeModel();
    EXPECT_EQ(model->sheetTitle(), QStringLiteral("New Zuviz Arazer"));
    EXPECT_TRUE(model->draftActionID().startsWith(QStringLiteral("custom.")));
    EXPECT_EQ(model->draftActionID(), model->draftActionID().toLower());
    model->setTitle(QStringLiteral("  Tidy"));
    model->setInstruction(QStringLiteral("Make it tidy "));
    model->save();
    ASSERT_EQ(gate->saved.size(), 1);
    EXPECT_TRUE(model->isSaving());
    EXPECT_FALSE(model->canCancel());
    model->save();
    EXPECT_EQ(gate->saved.size(), 1) << "one save at a time";
    model->setTitle(QStringLiteral("Typed meanwhile"));
    gate->answer(QStringLiteral("Finish this action's settings, then add it."));
    ASSERT_TRUE(testing::waitUntil([&] { return !model->isSaving(); }, "the refused save"));
    EXPECT_EQ(model->saveFailureMessage(), QStringLiteral("Finish this action's settings, then add it."));
    EXPECT_EQ(dismissals, 0);
    const ContentActionDefinition first = gate->saved.at(0);
    EXPECT_EQ(first.id, model->draftActionID());
    EXPECT_EQ(first.title, QStringLiteral("  Tidy")) << "sent as typed when pressed";
    EXPECT_EQ(first.instruction, QStringLiteral("Make it tidy "));
    EXPECT_EQ(first.origin, ContentActionOrigin::custom);
    EXPECT_EQ(first.kind, ContentActionKind::customText);
    EXPECT_EQ(first.systemImageName, QStringLiteral("sparkles"));
    EXPECT_FALSE(first.connectorKind);
    EXPECT_EQ(model->title(), QStringLiteral("Typed meanwhile")) << "a refused save keeps every field";

    model->setOutputMode(Mode::create);
    model->save();
    EXPECT_FALSE(model->saveFailureMessage()) << "a new press clears the failure";
    gate->answer(std::nullopt);
    ASSERT_TRUE(testing::waitUntil([&] { return dismissals == 1; }, "the stored save closing the sheet"));
    EXPECT_FALSE(model->isSaving());
    const ContentActionDefinition second = gate->saved.at(1);
    EXPECT_EQ(second.id, first.id);
    EXPECT_EQ(second.origin, ContentActionOrigin::connector);
    EXPECT_EQ(second.kind, ContentActionKind::createInApp);
    EXPECT_EQ(second.systemImageName, QStringLiteral("square.and.arrow.down"));
    EXPECT_EQ(second.instruction, QStringLiteral("Create a new item from the source content."));
    EXPECT_EQ(second.connectorKind, Kind::obsidianVault);

    auto edited = makeModel(storedAction(Mode::text, std::nullopt));
    edited->save();
    ASSERT_EQ(gate->saved.size(), 3);
    EXPECT_EQ(gate->saved.at(2).id, QStringLiteral("custom.stored"));
    EXPECT_NE(makeModel()->draftActionID(), model->draftActionID()) << "each new sheet has its own draft";
}

} // namespace
} // namespace venkal
