#include "tools/uicheck/uicheck_common_text_views.h"

#include "app/assistants/workspace/expression_workspace.h"
#include "app/design/theme/venkal_themed_sheet_widget.h"
#include "app/home/common_text_palette_presentation.h"
#include "app/hub/app_state.h"
#include "app/hub/hub_user_data_state.h"
#include "app/shell/tarvo_appearance_mode.h"
#include "app/shell/tarvo_palette.h"
#include "assistants/common-texts/common_text_manager_sheet_model.h"
#include "assistants/common-texts/common_text_manager_sheet_widget.h"
#include "assistants/common-texts/common_text_palette_widget.h"
#include "content-action-flows/settings/content_action_creator_sheet_widget.h"
#include "content-action-flows/settings/content_action_settings_card.h"
#include "content-action-flows/settings/content_action_settings_card_widget.h"
#include "app/design/controls/chrome/venkal_menu_chrome_widget.h"
#include "tools/uicheck/uicheck_shell_views.h"
#include "ui-kit/access/keyboard_focus.h"
#include "ui-kit/layout/menu_rows.h"

#include <QBoxLayout>
#include <QTimer>

#include <algorithm>

#include <functional>
#include <map>

namespace venkal::uicheck {

namespace {

QList<CommonTextSnippet> uicheckSnippets(int count)
{
    static const char* const samples[][2] = {
        { "Sign-off", "Best regards,\nAna Lima\nHead of Partnerships" },
        { "Meeting link", "Join the call at https://meet.example.com/venkal-weekly — the room opens five minutes early." },
        { "Address", "221B Baker Street, London NW1 6XE, United Kingdom" },
        { "Thanks", "Thank you for getting back to me so quickly. I will review the details and reply by Friday." },
        { "Out of office", "I am away until Monday and will answer your message when I am back." },
        { "Phone", "+44 20 7946 0958" },
    };
    QList<CommonTextSnippet> snippets;
    const QDateTime day(QDate(2026, 3, 5), QTime(9, 0), Qt::UTC);
    for (int i = 0; i < count; ++i) {
        CommonTextSnippet snippet;
        snippet.id = QUuid::createUuidV5(QUuid(), QString::number(i));
        snippet.title = QString::fromUtf8(samples[i % 6][0]);
        snippet.body = QString::fromUtf8(samples[i % 6][1]);
        snippet.createdAt = day;
        snippet.updatedAt = day;
        snippet.sortOrder = i;
        snippets.append(snippet);
    }
    return snippets;
}

void addCentred(QWidget* host, QWidget* view)
{
    view->setParent(host);
    static_cast<QBoxLayout*>(host->layout())->addWidget(view, 0, Qt::AlignHCenter | Qt::AlignTop);
}

void paletteView(QWidget* host, const QString& language, int entries)
{
    CommonTextPaletteController::Presentation presentation
        = common_text_palette::presentation(uicheckSnippets(entries), uicheckLanguage(language));
    presentation.onClose = [] { };
    auto* view = new CommonTextPaletteWidget(
        CommonTextPaletteModel(presentation, TarvoPalette::shared().mode() == TarvoAppearanceMode::creative));
    view->setFixedSize(view->sizeHint());
    addCentred(host, view);
}

enum class ManagerSample { empty, list, composer, editing };

void managerView(QWidget* host, const QString& language, ManagerSample sample)
{
    AppState& hub = uicheckSampleHub(uicheckLanguage(language));
    ExpressionWorkspace workspace = hub.userData().workspace();
    workspace.commonTexts = sample == ManagerSample::empty ? QList<CommonTextSnippet>() : uicheckSnippets(4);
    hub.userData().setWorkspace(workspace);
    auto model = std::make_unique<CommonTextManagerSheetModel>(
        hub, sample == ManagerSample::composer, QStringLiteral("home_snippet_add"), [] { });
    CommonTextManagerSheetModel* shown = model.get();
    if (sample == ManagerSample::editing)
        shown->edit(hub.userData().workspace().orderedCommonTexts().at(1).id);
    auto* sheet = new CommonTextManagerSheetWidget(std::move(model));
    shown->appeared();
    auto* frame = new VenkalThemedSheetWidget(TarvoPalette::shared().mode(), sheet, {}, host);
    frame->setMinimumSize(760, 620);
    auto* layout = static_cast<QBoxLayout*>(host->layout());
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(frame, 1000);
}

enum class CreatorSample { text, create, noDestination };

void creatorView(QWidget* host, const QString& language, CreatorSample sample)
{
    ContentActionCreatorModel::Inputs inputs;
    const InterfaceLanguage interfaceLanguage = uicheckLanguage(language);
    inputs.language = [interfaceLanguage] { return interfaceLanguage; };
    inputs.connectors = [sample] {
        QList<VoiceWorkflowConnectorConfig> connectors;
        if (sample == CreatorSample::noDestination)
            return connectors;
        for (const VoiceWorkflowConnectorKind kind : { VoiceWorkflowConnectorKind::notionAPI, VoiceWorkflowConnectorKind::appleNotes }) {
            VoiceWorkflowConnectorConfig connector;
            connector.kind = kind;
            connectors.append(connector);
        }
        return connectors;
    };
    auto model = std::make_unique<ContentActionCreatorModel>(std::move(inputs));
    ContentActionCreatorModel* shown = model.get();
    shown->appeared();
    shown->setTitle(QStringLiteral("Meeting notes"));
    if (sample == CreatorSample::text)
        shown->setInstruction(QStringLiteral("Turn the text into short meeting notes with decisions and next steps."));
    else
        shown->setOutputMode(ContentActionOutputMode::create);
    auto* frame = new VenkalThemedSheetWidget(TarvoPalette::shared().mode(), new ContentActionCreatorSheetWidget(std::move(model)), {}, nullptr);
    frame->setFixedWidth(ContentActionCreatorModel::width);
    addCentred(host, frame);
}

// The card's "Add action" opened, as far as it goes: Discover on, and the user at the limit of
// their own actions, so one row can be chosen and the other cannot. Drawn in place under its
// control: a pop-up window would not be in the picture.
void openAddMenuInPlace(QWidget* host, ContentActionSettingsCardWidget* card)
{
    QTimer::singleShot(0, host, [host, card] {
        VenkalMenuChromeWidget* add = card->addMenu();
        add->openRows();
        MenuRowPopup* menu = add->openMenu();
        if (!menu)
            return;
        const QSize size = menu->size();
        menu->setParent(host, Qt::Widget);
        menu->resize(size);
        const QPoint under = add->mapTo(host, QPoint(add->width() - size.width(), add->height() + 2));
        menu->move(std::max(0, under.x()), under.y());
        menu->show();
        menu->raise();
        host->window()->activateWindow();
        if (!menu->rows().isEmpty() && menu->rows().first()->isEnabled())
            KeyboardFocus::giveFocus(*menu->rows().first(), true);
    });
}

// The settings card over the built-in actions, a custom one that creates a note, a hidden
// custom one and two official ones (one with a parameter, one without); with `addMenu`, as many
// of the user's own as they may have, and its "Add action" open.
void settingsCardView(QWidget* host, const QString& language, bool addMenu = false)
{
    auto configuration = std::make_shared<ContentActionConfiguration>(ContentActionConfiguration::defaultConfiguration());
    auto catalog = std::make_shared<OfficialCatalog>();
    catalog->discoverEnabled = true;
    const char* const officials[][3] = { { "official.uicheck.tone", "Tone check", "Checks the tone of a reply" },
        { "official.uicheck.plain", "Plain words", "Replaces jargon with plain words" } };
    for (const auto& sample : officials) {
        OfficialCatalogEntry entry;
        entry.id = QString::fromUtf8(sample[0]);
        entry.kind = QStringLiteral("smart_action");
        entry.host = QStringLiteral("smart_actions");
        OfficialCatalogCopy copy;
        copy.summary = QString::fromUtf8(sample[2]);
        entry.copy.insert(QStringLiteral("en"), copy);
        if (catalog->entries.isEmpty()) {
            OfficialCatalogParameter tone;
            tone.key = QStringLiteral("tone");
            tone.values = { QStringLiteral("formal"), QStringLiteral("casual") };
            tone.typedDefault = QStringLiteral("casual");
            entry.parameters = { tone };
        }
        catalog->entries.append(entry);
        ContentActionDefinition official;
        official.id = entry.id;
        official.origin = ContentActionOrigin::official;
        official.kind = ContentActionKind::official;
        official.title = QString::fromUtf8(sample[1]);
        official.systemImageName = QStringLiteral("checkmark.seal");
        configuration->customActions.append(official);
        configuration->orderedActionIDs.append(official.id);
    }
    ContentActionDefinition notes;
    notes.id = QStringLiteral("custom.uicheck.notes");
    notes.origin = ContentActionOrigin::connector;
    notes.kind = ContentActionKind::createInApp;
    notes.title = QStringLiteral("Save to Notes");
    notes.instruction = QStringLiteral("Save the selection as a note.");
    notes.systemImageName = QStringLiteral("note.text");
    notes.connectorKind = VoiceWorkflowConnectorKind::appleNotes;
    notes.outputMode = ContentActionOutputMode::create;
    configuration->upsertCustomAction(notes);
    ContentActionDefinition reply;
    reply.id = QStringLiteral("custom.uicheck.reply");
    reply.origin = ContentActionOrigin::custom;
    reply.kind = ContentActionKind::customText;
    reply.title = QStringLiteral("Friendly reply");
    reply.instruction = QStringLiteral("Answer in two short, friendly sentences.");
    reply.systemImageName = QStringLiteral("sparkles");
    configuration->upsertCustomAction(reply);
    configuration->setHidden(true, reply.id);
    for (int more = 0; addMenu && configuration->userAuthoredActionCount() < ContentActionSettingsListModel::userAuthoredLimit; ++more) {
        ContentActionDefinition own = reply;
        own.id = QStringLiteral("custom.uicheck.own-%1").arg(more);
        own.title = QStringLiteral("Reply %1").arg(more + 2);
        configuration->upsertCustomAction(own);
    }
    DiscoverState discover;
    discover.cachedCatalog = catalog;
    const InterfaceLanguage interfaceLanguage = uicheckLanguage(language);
    ContentActionSettingsListModel::Inputs inputs;
    inputs.configuration = [configuration] { return *configuration; };
    inputs.discover = [discover] { return discover; };
    inputs.language = [interfaceLanguage] { return interfaceLanguage; };
    inputs.builtInTitle = &content_action_settings_card::builtInTitle;
    auto* card = new ContentActionSettingsCardWidget(
        std::make_unique<ContentActionSettingsListModel>(std::move(inputs)), ContentActionSettingsCardWidget::SheetMakers {});
    card->setFixedWidth(640);
    addCentred(host, card);
    if (addMenu)
        openAddMenuInPlace(host, card);
}

const std::map<QString, std::function<void(QWidget*, const QString&)>>& commonTextSamples()
{
    static const std::map<QString, std::function<void(QWidget*, const QString&)>> all {
        { QStringLiteral("common-text-palette-0"), [](QWidget* h, const QString& l) { paletteView(h, l, 0); } },
        { QStringLiteral("common-text-palette-1"), [](QWidget* h, const QString& l) { paletteView(h, l, 1); } },
        { QStringLiteral("common-text-palette-2"), [](QWidget* h, const QString& l) { paletteView(h, l, 2); } },
        { QStringLiteral("common-text-palette-6"), [](QWidget* h, const QString& l) { paletteView(h, l, 6); } },
        { QStringLiteral("common-text-manager-empty"), [](QWidget* h, const QString& l) { managerView(h, l, ManagerSample::empty); } },
        { QStringLiteral("common-text-manager-list"), [](QWidget* h, const QString& l) { managerView(h, l, ManagerSample::list); } },
        { QStringLiteral("common-text-manager-composer"),
            [](QWidget* h, const QString& l) { managerView(h, l, ManagerSample::composer); } },
        { QStringLiteral("common-text-manager-editing"),
            [](QWidget* h, const QString& l) { managerView(h, l, ManagerSample::editing); } },
        { QStringLiteral("content-action-creator-text"), [](QWidget* h, const QString& l) { creatorView(h, l, CreatorSample::text); } },
        { QStringLiteral("content-action-creator-create"),
            [](QWidget* h, const QString& l) { creatorView(h, l, CreatorSample::create); } },
        { QStringLiteral("content-action-creator-no-destination"),
            [](QWidget* h, const QString& l) { creatorView(h, l, CreatorSample::noDestination); } },
        { QStringLiteral("content-action-settings"), [](QWidget* h, const QString& l) { settingsCardView(h, l); } },
        { QStringLiteral("content-action-settings-add-menu"), [](QWidget* h, const QString& l) { settingsCardView(h, l, true); } },
    };
    return all;
}

} // namespace

QStringList commonTextViewNames()
{
    QStringList names;
    for (const auto& [name, builder] : commonTextSamples())
        names << name;
    return names;
}

void commonTextView(QWidget* host, const QString& name, const QString& language)
{
    commonTextSamples().at(name)(host, language);
}

} // namespace venkal::uicheck
