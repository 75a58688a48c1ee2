#include "connector-settings/mcp_settings_connector_form_model.h"
#include "connector-settings/mcp_settings_connector_form_widget.h"

#include "tests/support/test_wait.h"

#include "app/storage/raw_value_enum.h"

#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimeZone>

#include <gtest/gtest.h>

namespace venkal {
namespace {

using Kind = VoiceWorkflowConnectorKind;
using testing::resultOf;

// A form whose commit records what it was handed and answers as told.
struct FormRig {
    QList<VoiceWorkflowConnectorSettingsMutation> commits;
    bool succeeds = true;
    std::unique_ptr<MCPSettingsConnectorFormModel> form;

    explicit FormRig(Kind kind, std::optional<VoiceWorkflowConnectorConfig> saved = std::nullopt, bool recoveryFocus = true,
        InterfaceLanguage language = InterfaceLanguage::english)
    {
        form = std::make_unique<MCPSettingsConnectorFormModel>(kind, std::move(saved), language, recoveryFocus,
            [this](VoiceWorkflowConnectorSettingsMutation mutation) -> QCoro::Task<bool> {
                commits.append(mutation);
                co_return succeeds;
            });
    }
};

TEST(MCPSettingsConnectorForm, EachKindShowsTheRowsItNeeds)
{
    const struct {
        Kind kind;
        bool endpoint;
        bool token;
        const char* endpointTitle;
        const char* tokenTitle;
        const char* pasteEndpoint;
    } cases[] = {
        { Kind::remoteMCP, true, true, "MCP Endpoint URL", "Bearer Token (optional)", "Paste endpoint" },
        { Kind::obsidianVault, true, false, "Obsidian Vault folder", "", "Paste path" },
        { Kind::notionAPI, false, true, "", "Notion API token", "" },
        { Kind::todoistAPI, false, true, "", "Todoist API token", "" },
        { Kind::thingsURLScheme, false, false, "", "", "" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(rawValue(c.kind).toStdString());
        ASSERT_TRUE(MCPSettingsConnectorFormModel::edits(c.kind));
        FormRig rig(c.kind);
        EXPECT_FALSE(rig.form->showsNameRow()) << "a recovery needs no name";
        EXPECT_EQ(rig.form->showsEndpointRow(), c.endpoint);
        EXPECT_EQ(rig.form->showsTokenRow(), c.token);
        EXPECT_EQ(rig.form->endpointTitle(), QString::fromUtf8(c.endpointTitle));
        EXPECT_EQ(rig.form->tokenTitle(), QString::fromUtf8(c.tokenTitle));
        EXPECT_EQ(rig.form->pasteEndpointTitle(), QString::fromUtf8(c.pasteEndpoint));
        EXPECT_TRUE(FormRig(c.kind, std::nullopt, false).form->showsNameRow());
    }
    for (const Kind native : { Kind::appleReminders, Kind::appleCalendar, Kind::appleNotes, Kind::appleMail, Kind::gmailAPI,
             Kind::googleCalendarAPI, Kind::flomoMCP })
        EXPECT_FALSE(MCPSettingsConnectorFormModel::edits(native)) << rawValue(native).toStdString();
    EXPECT_EQ(FormRig(Kind::remoteMCP, std::nullopt, false, InterfaceLanguage::korean).form->tokenTitle(),
        QString::fromUtf8("Bearer 토큰(선택)"));
    EXPECT_EQ(FormRig(Kind::remoteMCP, std::nullopt, false, InterfaceLanguage::german).form->namePlaceholder(),
        QStringLiteral("Remote MCP"));
}

TEST(MCPSettingsConnectorForm, PastesTrimTheClipboardAndNeverShowTheToken)
{
    FormRig rig(Kind::remoteMCP);
    rig.form->pasteToken(QStringLiteral("  secret-token \n"));
    EXPECT_EQ(rig.form->bearerToken(), QStringLiteral("secret-token"));
    EXPECT_EQ(rig.form->status(), QStringLiteral("Filled token from clipboard."));
    EXPECT_FALSE(rig.form->status().contains(QStringLiteral("secret")));

    rig.form->pasteEndpoint(QStringLiteral(" https://mcp.example.com/mcp\n"));
    EXPECT_EQ(rig.form->endpoint(), QStringLiteral("https://mcp.example.com/mcp"));
    EXPECT_EQ(rig.form->status(), QStringLiteral("Filled MCP endpoint from clipboard."));

    for (const std::optional<QString>& empty : { std::optional<QString>(), std::optional<QString>(QStringLiteral(" \n\t")) }) {
        rig.form->pasteToken(empty);
        rig.form->pasteEndpoint(empty);
        EXPECT_EQ(rig.form->bearerToken(), QStringLiteral("secret-token"));
        EXPECT_EQ(rig.form->endpoint(), QStringLiteral("https://mcp.example.com/mcp"));
        EXPECT_EQ(rig.form->status(), QStringLiteral("No usable text on the clipboard."));
    }

    FormRig vault(Kind::obsidianVault, std::nullopt, true, InterfaceLanguage::french);
    vault.form->pasteEndpoint(QStringLiteral("/home/me/Vault "));
    EXPECT_EQ(vault.form->endpoint(), QStringLiteral("/home/me/Vault"));
    EXPECT_EQ(vault.form->status(), QStringLiteral("Chemin renseigné depuis le presse-papiers."));
    vault.form->pasteToken(QStringLiteral("ignored"));
    EXPECT_TRUE(vault.form->bearerToken().isEmpty()) << "a vault has no token row";
}

TEST(MCPSettingsConnectorForm, TheChangeIsTheSavedConnectorOrANewOneWithTheTokenAsItsSecret)
{
    const QDateTime now = QDateTime::fromSecsSinceEpoch(1'800'000'000, QTimeZone::utc());
    // A new remote server, its token kept apart from the saved record.
    FormRig fresh(Kind::remoteMCP);
    fresh.form->setEndpoint(QStringLiteral(" https://mcp.example.com/mcp "));
    fresh.form->setBearerToken(QStringLiteral(" tok "));
    std::optional<VoiceWorkflowConnectorSettingsMutation> made = fresh.form->mutation(now);
    ASSERT_TRUE(made);
    EXPECT_FALSE(made->connector.id.isNull());
    EXPECT_EQ(made->connector.kind, Kind::remoteMCP);
    EXPECT_EQ(made->connector.displayName, QStringLiteral("Remote MCP"));
    EXPECT_EQ(made->connector.endpointURLString, QStringLiteral("https://mcp.example.com/mcp"));
    EXPECT_EQ(made->connector.createdAt, now);
    EXPECT_TRUE(made->connector.isEnabled);
    EXPECT_EQ(made->secret, QStringLiteral("tok"));
    EXPECT_TRUE(made->requiresValidation);

    // A saved one keeps its identity and its stored secret when no token is typed.
    VoiceWorkflowConnectorConfig saved;
    saved.id = QUuid::createUuid();
    saved.kind = Kind::remoteMCP;
    saved.displayName = QStringLiteral("Work server");
    saved.endpointURLString = QStringLiteral("https://old.example.com/mcp");
    saved.isEnabled = false;
    saved.validatedAt = now.addDays(-3);
    FormRig existing(Kind::remoteMCP, saved);
    EXPECT_EQ(existing.form->endpoint(), saved.endpointURLString);
    existing.form->setEndpoint(QStringLiteral("https://new.example.com/mcp"));
    made = existing.form->mutation(now);
    ASSERT_TRUE(made);
    EXPECT_EQ(made->connector.id, saved.id);
    EXPECT_EQ(made->connector.displayName, QStringLiteral("Work server"));
    EXPECT_EQ(made->connector.endpointURLString, QStringLiteral("https://new.example.com/mcp"));
    EXPECT_TRUE(made->connector.isEnabled);
    EXPECT_FALSE(made->connector.validatedAt) << "a changed connection is tested again";
    EXPECT_FALSE(made->secret);

    // A saved connector of another kind is not the one edited.
    VoiceWorkflowConnectorConfig other = saved;
    other.kind = Kind::notionAPI;
    FormRig mismatched(Kind::remoteMCP, other);
    mismatched.form->setEndpoint(QStringLiteral("https://mcp.example.com/mcp"));
    ASSERT_TRUE(mismatched.form->mutation(now));
    EXPECT_NE(mismatched.form->mutation(now)->connector.id, other.id);
}

TEST(MCPSettingsConnectorForm, NothingIsHandedOnWhileSomethingNeededIsMissingOrRefused)
{
    const struct {
        const char* name;
        Kind kind;
        const char* endpoint;
        const char* token;
        bool canSave;
        bool mutation;
    } cases[] = {
        { "remote without endpoint", Kind::remoteMCP, "  ", "tok", false, false },
        { "remote to a plain-http outside host", Kind::remoteMCP, "http://mcp.example.com/mcp", "", true, false },
        { "remote with credentials in the address", Kind::remoteMCP, "https://me:pw@mcp.example.com/mcp", "", true, false },
        { "remote on this machine over http", Kind::remoteMCP, "http://127.0.0.1:8080/mcp", "", true, true },
        { "token service without token", Kind::notionAPI, "", " ", false, false },
        { "token service with token", Kind::todoistAPI, "", "abc", true, true },
        { "vault without folder", Kind::obsidianVault, "", "", false, false },
        { "things", Kind::thingsURLScheme, "", "", true, true },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FormRig rig(c.kind);
        rig.form->setEndpoint(QString::fromLatin1(c.endpoint));
        rig.form->setBearerToken(QString::fromLatin1(c.token));
        EXPECT_EQ(rig.form->canSave(), c.canSave);
        EXPECT_EQ(rig.form->mutation().has_value(), c.mutation);
        EXPECT_EQ(resultOf(rig.form->save()), c.mutation);
        EXPECT_EQ(rig.commits.size(), c.mutation ? 1 : 0);
        if (c.canSave && !c.mutation) {
            EXPECT_EQ(rig.form->status(), QStringLiteral("URL is not allowed"));
        }
    }
}

TEST(MCPSettingsConnectorForm, AFailedCommitSaysSoAndKeepsTheFields)
{
    FormRig rig(Kind::notionAPI, std::nullopt, true, InterfaceLanguage::spanish);
    rig.succeeds = false;
    int saved = 0;
    QObject::connect(rig.form.get(), &MCPSettingsConnectorFormModel::saved, [&] { ++saved; });
    rig.form->setBearerToken(QStringLiteral("ntn_token"));
    EXPECT_FALSE(resultOf(rig.form->save()));
    EXPECT_EQ(rig.form->status(), QStringLiteral("No se pudo guardar la conexión."));
    EXPECT_EQ(rig.form->bearerToken(), QStringLiteral("ntn_token"));
    EXPECT_FALSE(rig.form->isSaving());
    EXPECT_EQ(saved, 0);

    rig.succeeds = true;
    EXPECT_TRUE(resultOf(rig.form->save()));
    EXPECT_TRUE(rig.form->status().isEmpty());
    EXPECT_EQ(saved, 1);
    EXPECT_EQ(rig.commits.size(), 2);
}

TEST(MCPSettingsConnectorForm, TheWidgetEditsThroughTheModelWithTheTokenMasked)
{
    FormRig rig(Kind::remoteMCP);
    MCPSettingsConnectorFormWidget widget(*rig.form);
    auto* endpoint = widget.findChild<QLineEdit*>(QStringLiteral("connectorEndpoint"));
    auto* token = widget.findChild<QLineEdit*>(QStringLiteral("connectorToken"));
    auto* save = widget.findChild<QPushButton*>(QStringLiteral("connectorSave"));
    ASSERT_TRUE(endpoint && token && save);
    EXPECT_FALSE(widget.findChild<QLineEdit*>(QStringLiteral("connectorName")));
    EXPECT_EQ(token->echoMode(), QLineEdit::Password);
    EXPECT_EQ(widget.findChild<QLabel*>(QStringLiteral("connectorFormStatus"))->textFormat(), Qt::PlainText);
    EXPECT_FALSE(save->isEnabled());

    endpoint->setFocus();
    endpoint->insert(QStringLiteral("https://mcp.example.com/mcp"));
    EXPECT_EQ(rig.form->endpoint(), QStringLiteral("https://mcp.example.com/mcp"));
    EXPECT_TRUE(save->isEnabled());
    QGuiApplication::clipboard()->setText(QStringLiteral(" pasted-token "));
    widget.findChild<QPushButton*>(QStringLiteral("connectorPasteToken"))->click();
    EXPECT_EQ(token->text(), QStringLiteral("pasted-token"));

    save->click();
    ASSERT_TRUE(testing::waitUntil([&] { return !rig.commits.isEmpty(); }));
    EXPECT_EQ(rig.commits.first().secret, QStringLiteral("pasted-token"));
    EXPECT_EQ(rig.commits.first().connector.endpointURLString, QStringLiteral("https://mcp.example.com/mcp"));
}

} // namespace
} // namespace venkal
