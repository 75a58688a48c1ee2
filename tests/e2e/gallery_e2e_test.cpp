// The gallery: the real program on a private desktop, in each interface language and palette
// asked for, every page of its main window and its first-run onboarding pictured and checked
// the way a screen reader and a reader of the language meet them, through the desktop's
// accessibility bus and the program's own catalog: every control named, within its window (or
// in a scroll area's content), no English text the catalog translates left untranslated, no
// other platform's word, no text drawn without room for it (the program's own measure).
//
//   VENKAL_GALLERY_LANGUAGES    interface languages by their stored names (default
//                               "english,japanese"; "all" for the eight)
//   VENKAL_GALLERY_APPEARANCES  appearances by their stored names (default "daybreak,nocturne")
//   VENKAL_GALLERY_OUT          where the pictures go (default: a temporary folder, removed)
//
// scripts/gallery runs it; docs/gallery.md says how to look at what it writes.
#include "app/localization/interface_language.h"
#include "app/localization/studio_copy.h"
#include "app/localization/venkal_localization_catalog.h"
#include "app/shell/account/settings_account_model.h"
#include "app/shell/pages/agents_section.h"
#include "app/shell/sidebar/tarvo_sidebar_model.h"
#include "app/shell/tarvo_appearance_mode.h"
#include "app/shell/tarvo_page.h"
#include "app/storage/raw_value_enum.h"
#include "catalog/studio_discover_view_model.h"
#include "dictation/recording/recording_texts.h"
#include "home/dashboard/home_dashboard_copy.h"
#include "home/dashboard/home_dashboard_view.h"
#include "home/history/home_history_list_model.h"
#include "insertion/hud/voice_insert_fallback_hud_controller.h"
#include "learning/views/correction_learning_hud_view_model.h"
#include "smart-actions/reply/smart_reply_intent_model.h"
#include "studio/page/studio_agents_page.h"
#include "studio/page/studio_card_widgets.h"
#include "tests/e2e/e2e_session_options.h"
#include "tests/support/runner/build_tree.h"
#include "tests/support/desktop/accessible_tree.h"
#include "tests/support/desktop/status_notifier_desk.h"
#include "tests/support/desktop/target_app.h"
#include "tests/support/desktop/test_desktop.h"
#include "tests/support/desktop/dictation_session.h"
#include "tests/support/localization/cut_text_judgement.h"
#include "tests/support/localization/interface_source_texts.h"
#include "tests/support/services/fake_content_action_plans.h"
#include "tests/support/runner/test_wait.h"
#include "voice-command-flow/copy/cast_copy.h"
#include "voice-command-flow/copy/voice_command_preview_copy.h"

#include <QDBusConnection>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSaveFile>
#include <QScopeGuard>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <utility>

namespace venkal::testing {
namespace {

// AT-SPI's numbers (atspi-constants.h) for what the checks tell apart.
namespace gallery_atspi {
constexpr quint32 checkBox = 7;
constexpr quint32 checkMenuItem = 8;
constexpr quint32 comboBox = 11;
constexpr quint32 dialog = 16;
constexpr quint32 frame = 23;
constexpr quint32 menuItem = 35;
constexpr quint32 pageTab = 37;
constexpr quint32 pushButton = 43;
constexpr quint32 radioButton = 44;
constexpr quint32 radioMenuItem = 45;
constexpr quint32 scrollPane = 49;
constexpr quint32 slider = 51;
constexpr quint32 spinButton = 52;
constexpr quint32 toggleButton = 62;
constexpr quint32 viewport = 68;
constexpr quint32 window = 69;
constexpr quint32 link = 88;
constexpr quint64 checkedState = quint64(1) << 4;
constexpr quint64 enabledState = quint64(1) << 8;
constexpr quint64 focusableState = quint64(1) << 11;
constexpr quint64 focusedState = quint64(1) << 12;
constexpr quint64 showingState = quint64(1) << 25;
} // namespace gallery_atspi

bool isGalleryControl(quint32 role)
{
    using namespace gallery_atspi;
    switch (role) {
    case checkBox:
    case checkMenuItem:
    case comboBox:
    case menuItem:
    case pageTab:
    case pushButton:
    case radioButton:
    case radioMenuItem:
    case slider:
    case spinButton:
    case toggleButton:
    case link:
        return true;
    default:
        return false;
    }
}

bool isGalleryWindow(quint32 role)
{
    return role == gallery_atspi::frame || role == gallery_atspi::dialog || role == gallery_atspi::window;
}

// An assistant of the user's own on Alt+J (the J key, 38 in the program's key numbering, with
// Alt, its option bit), in the given mode: its shortcut opens that mode's own panel.
DictationSession::Options::CustomAssistant galleryAltJAssistant(const QString& name, const QString& instructions, const QString& mode)
{
    DictationSession::Options::CustomAssistant assistant;
    assistant.name = name;
    assistant.instructions = instructions;
    assistant.keyCode = 38;
    assistant.modifiers = 0x800;
    assistant.keys = QStringLiteral("alt+j");
    assistant.mode = mode;
    return assistant;
}

QStringList galleryListFromEnvironment(const char* variable, const QStringList& fallback)
{
    const QString value = qEnvironmentVariable(variable).trimmed();
    if (value.isEmpty())
        return fallback;
    if (value == QLatin1String("all") && QByteArray(variable) == "VENKAL_GALLERY_LANGUAGES") {
        QStringList all;
        for (const char* name : RawValueTable<InterfaceLanguage>::names)
            all << QString::fromLatin1(name);
        return all;
    }
    return value.split(QLatin1Char(','), Qt::SkipEmptyParts);
}

// Words that name another desktop's places, keys or apps: this build names its own.
const QRegularExpression& galleryForeignPlatformWords()
{
    static const QRegularExpression words(QStringLiteral(
        "\\b(macOS|Finder|System Settings|System Preferences|Launchpad|Spotlight|iCloud|Keychain Access|"
        "this Mac|Mac App Store|Apple Notes|Apple Reminders|Apple Calendar|Apple Mail)\\b|[\u2318\u2325\u2303]|这台 Mac"));
    return words;
}

// The voice command's preview panel, by its window's role.
constexpr char kGalleryPreviewPanelRole[] = "venkal-voice-command-preview-hud";

// A reminder said for three o'clock without its day, as the test backend plans it: the preview
// panel asks the day itself, with a menu of days. The words and the plan they are answered with.
QString galleryDayOpenReminderWords()
{
    return QStringLiteral("remind me to call the dentist at three");
}
QJsonObject galleryDayOpenReminderPlan()
{
    return QJsonObject { { QStringLiteral("reminders"), QJsonArray { QStringLiteral("Call the dentist") } },
        { QStringLiteral("reminders_day_open"), true } };
}

struct GalleryFinding {
    QString kind;
    QString where;
    QString what;
};

// Outside text that looks like markup, in the snippets the session is given: a label that reads
// it as markup draws "thanks" bold, where the person wrote the tags.
const QString kGalleryOutsideMarkup = QStringLiteral("<b>thanks</b>");

// The pictures are for a person to look at, and PNG keeps every pixel at any level: Qt's quality
// 80 is zlib's level 1, which wrote a window's picture in about half the default level's time
// and hardly larger (level 0, quality 90 and above, writes ten times the bytes).
constexpr int kGalleryPictureQuality = 80;

// A finding already known and reviewed (tests/e2e/gallery_known_findings.tsv), mended by the
// views' owners in their own time: its kind, the view it is seen in (the picture's name, or
// "*"), and a text the finding holds (its object, its words; empty for any).
struct GalleryKnownFinding {
    QString kind;
    QString view;
    QString holds;
    bool met = false;
};

QList<GalleryKnownFinding> galleryKnownFindings()
{
    QList<GalleryKnownFinding> known;
    QFile file(checkoutPath(QStringLiteral("tests/e2e/gallery_known_findings.tsv")));
    if (!file.open(QIODevice::ReadOnly))
        return known;
    for (const QByteArray& line : file.readAll().split('\n')) {
        if (line.trimmed().isEmpty() || line.startsWith('#'))
            continue;
        const QStringList fields = QString::fromUtf8(line).split(QLatin1Char('\t'));
        if (fields.size() >= 2)
            known.append({ fields.at(0).trimmed(), fields.at(1).trimmed(), fields.value(2).trimmed() });
    }
    return known;
}

class GalleryEndToEnd : public E2eWindowTest {
protected:
    void SetUp() override
    {
        E2eWindowTest::SetUp();
        if (IsSkipped())
            return;
        m_known = galleryKnownFindings();
        const QString out = qEnvironmentVariable("VENKAL_GALLERY_OUT");
        if (out.isEmpty()) {
            m_temporary = std::make_unique<QTemporaryDir>();
            m_out = m_temporary->path();
        } else {
            m_out = out;
            QDir().mkpath(m_out);
        }
    }

    // English texts of the catalog whose translation into `language` differs: shown as they
    // are in that language, they were never translated.
    static QHash<QString, QString> untranslatedEnglish(InterfaceLanguage language)
    {
        QHash<QString, QString> texts;
        if (language == InterfaceLanguage::english)
            return texts;
        const VenkalLocalizationCatalog& catalog = VenkalLocalizationCatalog::shared();
        for (auto entry = catalog.exactTexts().cbegin(); entry != catalog.exactTexts().cend(); ++entry) {
            const std::optional<QString> translated = entry.value().text(language);
            // A text of one or two letters ("OK", "AI") is the same in many languages.
            if (translated && !translated->isEmpty() && *translated != entry.key() && entry.key().size() > 3)
                texts.insert(entry.key(), *translated);
        }
        return texts;
    }

    // For Japanese and Korean, what a text of the catalog or of the named texts (those a use site
    // fixes in every language) must not hold: the English word for which they have the language's
    // own ("Agent": "エージェント", "MCP server": "MCP サーバー"), as in "Agent を作成" beside
    // "エージェント", judged as the localization coverage test judges (one judge). Only the
    // program's own texts in the language are judged: a text made with a
    // name in it (a snippet's title, a connected app's name, an action the catalog server named)
    // holds the name as its owner wrote it.
    // Chinese, which the catalog does not hold, is judged by the pairs in the program's sources and
    // by the named texts' Chinese column (a Latin word planted there stands out as in Japanese): a
    // word the product gives in English in its Chinese texts is the program's word ("App"), and no
    // finding.
    struct OwnWords {
        // The catalog's and the named texts' texts in the language (for Chinese, the sources' Chinese
        // texts and the named texts').
        QSet<QString> texts;
        std::optional<testing::OwnWordJudge> judge;
    };
    static QString withNamesRead(QString text)
    {
        for (const QString& name : testing::namesKeptAsWritten())
            text.replace(name, QStringLiteral("·"));
        return text;
    }
    static OwnWords ownWordsOf(InterfaceLanguage language)
    {
        OwnWords own;
        testing::OwnWordJudge judge(
            language == InterfaceLanguage::chinese ? testing::chineseWordsTheProductWritesInLatin() : QStringList());
        QStringList texts;
        // The texts their use sites fix in every language are the program's own words too
        // (Settings' switches, the translation targets, the App Connections sheet's title).
        QFile named(QStringLiteral(":/localization/named_texts.tsv"));
        EXPECT_TRUE(named.open(QIODevice::ReadOnly)) << "the named texts' table is not in the program";
        const QList<std::pair<QString, QString>> namedPairs = testing::namedTextsJudgedIn(QString::fromUtf8(named.readAll()), int(language));
        if (language == InterfaceLanguage::chinese) {
            for (const testing::InterfaceSourceTexts& source : testing::interfaceSources()) {
                for (const testing::TextPair& pair : source.pairs) {
                    judge.learn(pair.english, pair.chinese);
                    texts.append(pair.chinese);
                }
                for (const QString& text : source.fixedTexts) {
                    if (testing::containsHan(text) && !testing::containsKanaOrHangul(text))
                        texts.append(text);
                }
            }
            for (const auto& [english, translated] : namedPairs) {
                judge.learn(english, translated);
                if (translated != english)
                    texts.append(translated);
            }
        } else if (language == InterfaceLanguage::japanese || language == InterfaceLanguage::korean) {
            QList<std::pair<QString, QString>> pairs;
            const VenkalLocalizationCatalog& catalog = VenkalLocalizationCatalog::shared();
            for (auto entry = catalog.exactTexts().cbegin(); entry != catalog.exactTexts().cend(); ++entry) {
                const std::optional<QString> translated = entry.value().text(language);
                if (translated && !translated->isEmpty())
                    pairs.append({ entry.key(), *translated });
            }
            pairs.append(namedPairs);
            for (const auto& [english, translated] : std::as_const(pairs)) {
                judge.learn(english, translated);
                // A text kept as its English (a marker the same in every language) is no translation.
                if (translated != english)
                    texts.append(translated);
            }
        } else {
            return own;
        }
        for (const QString& text : std::as_const(texts))
            own.texts.insert(text);
        own.judge = std::move(judge);
        return own;
    }

    // The English words of a text of the language that the language has its own word for, each
    // with that word.
    static QStringList latinWordsBesideOwn(const QString& text, const OwnWords& own)
    {
        if (!own.judge || !own.texts.contains(text) || testing::keptAsTheProductWritesIt(text))
            return {};
        return own.judge->latinWordsBesideOwn(withNamesRead(text));
    }

    // Every object of Venkal's shown windows, checked; the windows pictured as `what`.
    // A sheet just opened is pictured once each window `settles`: holds still over two reads
    // running (the onboarding's sample note moves by itself, so that one is never waited on).
    void pictureAndCheck(
        const QString& what, const QString& languageName, const QString& appearance, InterfaceLanguage language, bool settles = false)
    {
        const QHash<QString, QString> untranslated = untranslatedEnglish(language);
        const OwnWords ownWords = ownWordsOf(language);
        int windowIndex = 0;
        for (const AccessibleTree::Node& top : tree->children(*venkal)) {
            // Every top-level object the program shows is a window of its own, whatever role its
            // panel gives itself (a status panel reads as a tool tip, say).
            if (!(tree->states(top) & gallery_atspi::showingState))
                continue;
            const std::optional<QRect> frame = tree->extents(top);
            if (!frame || frame->isEmpty())
                continue;
            const QString windowName = tree->name(top);
            const QString picture
                = QStringLiteral("%1/%2-%3-%4-%5.png").arg(m_out, what).arg(++windowIndex).arg(languageName, appearance + m_pictureSuffix);
            std::optional<QImage> shown = session->windows().picture(onScreen(*frame));
            std::optional<QImage> previous;
            if (settles) {
                waitUntil(
                    [&] {
                        previous = shown;
                        shown = session->windows().picture(onScreen(*frame));
                        return shown && previous && *shown == *previous;
                    },
                    (what + QStringLiteral(" holding still")).toStdString());
            }
            if (shown && shown->save(picture, "PNG", kGalleryPictureQuality))
                ++m_pictures;
            else
                record(QStringLiteral("no picture"), what, picture);
            walk(top, *frame, what + QLatin1Char('/') + windowName, untranslated, ownWords);
        }
        checkTextFit(what, language);
    }

    // The texts of the shown windows that do not fit where the program draws them, as its own
    // measure reports them (each text against the room its widget gives it, in its font). A
    // text drawn past its room is cut. One shortened with "…" to its line limit is cut when it
    // is one of the catalog's texts for the language (cutAgainstTheDesign): the views elide on
    // purpose what the user or a server wrote (a name, a transcript, a title), and the program's
    // own words only where the design says so, which is printed, not counted.
    void checkTextFit(const QString& what, InterfaceLanguage language)
    {
        // The program answers the window check once its shown windows settled (no layout, page
        // or fade under way): the text measure read after it tells what they show then.
        checkShownWindows(what, language);
        QFile report(m_fitReport);
        if (!report.open(QIODevice::ReadOnly)) {
            record(QStringLiteral("no text measure"), what, m_fitReport);
            return;
        }
        for (const QByteArray& line : report.readAll().split('\n')) {
            const QStringList fields = QString::fromUtf8(line).split(QLatin1Char('\t'));
            if (fields.size() < 6 || m_fitSeen.contains(line))
                continue;
            m_fitSeen.insert(line);
            const QString& kind = fields.at(0);
            // The whole text, then, of one the kit shortened, what it showed (no field holds a tab).
            const QString& text = fields.at(5);
            const QString shown = fields.value(6);
            QString where = QStringLiteral("%1/%2 %3 (needs %4, has %5)").arg(what, fields.at(1), fields.at(2), fields.at(3), fields.at(4));
            if (!shown.isEmpty())
                where += QStringLiteral(" shown as \"%1\"").arg(shown);
            if (!m_cutSeen.contains(fields.at(1) + u'\t' + fields.at(2) + u'\t' + text))
                recordCut(kind, where, fields.at(1), fields.at(2), text, CutTextKnown::whole, language, shown);
        }
    }

    void recordCut(const QString& kind, const QString& where, const QString& window, const QString& object, const QString& text,
        CutTextKnown known, InterfaceLanguage language, const QString& shown = {})
    {
        m_cutSeen.insert(window + u'\t' + object + u'\t' + text);
        if (cutAgainstTheDesign(kind, object, text, known, catalogTextsOf(language), catalogTemplatesOf(language), shown))
            record(QStringLiteral("cut text"), where, kind + QStringLiteral(": ") + text);
        else
            std::fprintf(stdout, "gallery: elided on purpose: %s: %s\n", qPrintable(where), qPrintable(text));
    }

    // The program's own check of every window it shows (ui-kit/access/shown_window_check.h), asked for
    // through the file beside the text measure: each label in the room it is drawn in, a control
    // in the platform's stock look, outside text read as markup, another platform's window
    // buttons, a window past the screen's edge, text under the contrast floor.
    void checkShownWindows(const QString& what, InterfaceLanguage language)
    {
        QElapsedTimer took;
        took.start();
        const auto counted = qScopeGuard([&] { m_checkMilliseconds += took.elapsed(); });
        const QString word = QString::number(++m_checksAsked);
        {
            QSaveFile ask(m_fitReport + QStringLiteral(".ask"));
            if (!ask.open(QIODevice::WriteOnly) || ask.write(word.toUtf8()) < 0 || !ask.commit()) {
                record(QStringLiteral("no window check"), what, ask.fileName());
                return;
            }
        }
        QStringList lines;
        const QString heading = QStringLiteral("check ") + word;
        const bool answered = waitUntil(
            [&] {
                QFile answer(m_fitReport + QStringLiteral(".shown"));
                if (!answer.open(QIODevice::ReadOnly))
                    return false;
                lines = QString::fromUtf8(answer.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
                return !lines.isEmpty() && lines.first() == heading;
            },
            (what + QStringLiteral("'s window check")).toStdString());
        if (!answered) {
            record(QStringLiteral("no window check"), what, heading);
            return;
        }
        static const std::map<QString, QString> kinds {
            { QStringLiteral("stock look"), QStringLiteral("stock look") },
            { QStringLiteral("window controls"), QStringLiteral("another platform's window controls") },
            { QStringLiteral("off screen"), QStringLiteral("window off the screen") },
            { QStringLiteral("low contrast"), QStringLiteral("text under the contrast floor") },
            { QStringLiteral("unpainted surface"), QStringLiteral("panel never painted") },
        };
        for (const QString& line : lines.mid(1)) {
            const QStringList fields = line.split(QLatin1Char('\t'));
            if (fields.size() < 5 || m_shownSeen.contains(line))
                continue;
            m_shownSeen.insert(line);
            const QString& kind = fields.at(0);
            const QString text = fields.mid(4).join(QLatin1Char('\t'));
            const QString where = QStringLiteral("%1/%2 %3 (%4)").arg(what, fields.at(1), fields.at(2), fields.at(3));
            if (kind == QLatin1String("clipped") || kind == QLatin1String("elided")) {
                if (!m_cutSeen.contains(fields.at(1) + u'\t' + fields.at(2) + u'\t' + text))
                    recordCut(kind, where, fields.at(1), fields.at(2), text, CutTextKnown::asShown, language);
            } else if (kind == QLatin1String("rich text")) {
                if (text.contains(kGalleryOutsideMarkup))
                    record(QStringLiteral("outside text as rich text"), where, text);
            } else if (const auto found = kinds.find(kind); found != kinds.end()) {
                record(found->second, where, text);
            }
        }
    }

    void walk(const AccessibleTree::Node& top, const QRect& frame, const QString& where, const QHash<QString, QString>& untranslated,
        const OwnWords& ownWords)
    {
        // Each object with whether a scroll area holds it: what lies outside the window there is
        // scrolled away, and comes into view when the area scrolls. Breadth first, a level at a
        // time: its states asked together, then what the shown ones say of themselves and their
        // children; the objects met, and their order, are those of a walk of one after another.
        constexpr int walkLimit = 6000;
        QList<std::pair<AccessibleTree::Node, bool>> level { { top, false } };
        int visited = 0;
        while (!level.isEmpty() && visited < walkLimit) {
            if (level.size() > walkLimit - visited)
                level.resize(walkLimit - visited);
            visited += int(level.size());
            m_objectsRead += int(level.size());
            QList<AccessibleTree::Node> nodes;
            for (const auto& each : level)
                nodes.append(each.first);
            const QList<AccessibleTree::Reading> states = tree->read(nodes, AccessibleTree::ReadStates);
            QList<std::pair<AccessibleTree::Node, bool>> shown;
            QList<AccessibleTree::Node> shownNodes;
            for (qsizetype at = 0; at < level.size(); ++at) {
                if (nodes.at(at).path == top.path || (states.at(at).states & gallery_atspi::showingState)) {
                    shown.append(level.at(at));
                    shownNodes.append(nodes.at(at));
                }
            }
            const QList<AccessibleTree::Reading> read = tree->read(shownNodes,
                AccessibleTree::ReadRole | AccessibleTree::ReadName | AccessibleTree::ReadExtents | AccessibleTree::ReadDescription
                    | AccessibleTree::ReadChildren);
            QList<std::pair<AccessibleTree::Node, bool>> next;
            for (qsizetype at = 0; at < shown.size(); ++at) {
                const auto& [node, scrolled] = shown.at(at);
                const quint32 role = read.at(at).role;
                const QString name = read.at(at).name.trimmed();
                const std::optional<QRect>& extents = read.at(at).extents;
                const QString place = extents ? QStringLiteral("%1 at %2,%3 %4x%5")
                                                    .arg(where)
                                                    .arg(extents->x())
                                                    .arg(extents->y())
                                                    .arg(extents->width())
                                                    .arg(extents->height())
                                              : where;
                if (isGalleryControl(role) && name.isEmpty())
                    record(QStringLiteral("unnamed control"), place, QStringLiteral("role %1").arg(role));
                if (isGalleryControl(role) && !scrolled && extents && !extents->isEmpty() && !frame.adjusted(-1, -1, 1, 1).contains(*extents))
                    record(QStringLiteral("control outside its window"), place, name);
                for (const QString& text : { name, read.at(at).description.trimmed() }) {
                    if (text.isEmpty())
                        continue;
                    if (galleryForeignPlatformWords().match(text).hasMatch())
                        record(QStringLiteral("another platform's word"), place, text);
                    if (const auto found = untranslated.constFind(text); found != untranslated.constEnd())
                        record(QStringLiteral("untranslated text"), place, text + QStringLiteral(" (the catalog: ") + found.value() + u')');
                    for (const QString& latin : latinWordsBesideOwn(text, ownWords))
                        record(QStringLiteral("English word in the language's text"), place, text + QStringLiteral(": ") + latin);
                }
                // A container reaching past the window is a scroll area's content (the toolkit names
                // scroll areas with a generic role): what it holds scrolls into view.
                const bool holdsScrolled = scrolled || role == gallery_atspi::scrollPane || role == gallery_atspi::viewport
                    || (node.path != top.path && !isGalleryControl(role) && extents && !frame.adjusted(-1, -1, 1, 1).contains(*extents));
                for (const AccessibleTree::Node& child : read.at(at).children)
                    next.append({ child, holdsScrolled });
            }
            level = std::move(next);
        }
    }

    void record(const QString& kind, const QString& where, const QString& what)
    {
        const QString view = where.section(QRegularExpression(QStringLiteral("[/ ]")), 0, 0);
        for (GalleryKnownFinding& known : m_known) {
            if (known.kind == kind && (known.view == QLatin1String("*") || known.view == view)
                && (known.holds.isEmpty() || where.contains(known.holds) || what.contains(known.holds))) {
                known.met = true;
                ++m_knownSeen;
                std::fprintf(stdout, "gallery: known: %s: %s: %s\n", qPrintable(kind), qPrintable(where), qPrintable(what));
                return;
            }
        }
        m_findings.append({ kind, where, what });
        std::fprintf(stdout, "gallery: %s: %s: %s\n", qPrintable(kind), qPrintable(where), qPrintable(what));
    }

    // Opens `page` from its sidebar entry: until the page's heading shows (the heading and the
    // entry may read the same: the entry counts once). Home heads its page with a title of its
    // own, which in some languages is not its entry's ("数据概览" under "仪表盘").
    ::testing::AssertionResult openPage(TarvoPage page, InterfaceLanguage language)
    {
        const QString entry = TarvoSidebarRules::navLabel(page, language);
        HomeDashboardView home;
        home.language = language;
        const QString title = page == TarvoPage::dashboard ? home.pageTitle() : tarvo_page::title(page, language);
        // Once the entry was pressed, the page is wheeled up to its title.
        bool pressed = false;
        return pressUntil(entry, [&] { return pageTitleShown(entry, title, std::exchange(pressed, true)); }, title.toStdString());
    }

    // Whether the page's `title` is there (the title and the entry may read the same: the entry
    // counts once); if not, with `wheel`, the page is wheeled up towards it. A page comes back
    // where it was left scrolled, a Tab walk scrolls it as it goes, and a title out of the view
    // reads as hidden.
    bool pageTitleShown(const QString& entry, const QString& title, bool wheel)
    {
        if (tree->findNamed(*venkal, title).size() >= (title == entry ? 2 : 1))
            return true;
        if (wheel) {
            // A sweep at its bottom turns the wheel up.
            WheelSweep up { 200, true };
            wheelPage(up);
        }
        return false;
    }

    // How many of the program's windows show.
    int shownWindowCount()
    {
        int shown = 0;
        for (const AccessibleTree::Node& top : tree->children(*venkal))
            shown += bool(tree->states(top) & gallery_atspi::showingState);
        return shown;
    }

    // Presses the first object `named` picks that shows and is enabled: an object it names that
    // is hidden (a page's old one, or a namesake kept for another state) answers and opens nothing.
    // A page reads its parts out of its view as hidden, and the controls they hold are not there
    // at all: with `page`, when nothing `named` picks is there, that page is scrolled on by the
    // wheel, as a person brings a control below the fold into view, for the next call to find it.
    bool pressShown(const std::function<bool(const QString&)>& named, std::optional<TarvoPage> page = std::nullopt)
    {
        const QList<AccessibleTree::Node> found = tree->findNamed(*venkal, named);
        for (const AccessibleTree::Node& node : found) {
            const quint64 states = tree->states(node);
            if ((states & gallery_atspi::showingState) && (states & gallery_atspi::enabledState)
                && tree->doAction(node, { QStringLiteral("Press") }))
                return true;
        }
        if (found.isEmpty() && page)
            wheelPage(m_wheelSweeps[*page]);
        return false;
    }

    // Each page's sweep of the wheel (wheelPage), kept across the sheets of a session.
    std::map<TarvoPage, WheelSweep> m_wheelSweeps;

    // Where the main window's page is scrolled, as the bus places it: the page's content, as long
    // as the page is, and the area it scrolls in. The toolkit gives a scroll area a generic role:
    // the content is the first object, from the window down, that reaches past the window's top
    // or bottom, and the view is what holds it. None while the page fits its window.
    struct PageInView {
        QRect view;
        QRect content;
    };
    std::optional<PageInView> pageInView()
    {
        // The main window, the largest of the program's windows named so, as the wheel finds it.
        std::optional<AccessibleTree::Node> window;
        QRect frame;
        for (const AccessibleTree::Node& top : tree->children(*venkal)) {
            if (!(tree->states(top) & gallery_atspi::showingState) || tree->name(top) != QLatin1String("Venkal"))
                continue;
            const QRect extents = tree->extents(top).value_or(QRect());
            if (qint64(extents.width()) * extents.height() > qint64(frame.width()) * frame.height()) {
                frame = extents;
                window = top;
            }
        }
        if (!window)
            return std::nullopt;
        // Each object of a level with its holder's extents.
        QList<std::pair<AccessibleTree::Node, QRect>> level { { *window, frame } };
        for (int depth = 0; depth < 16 && !level.isEmpty(); ++depth) {
            QList<AccessibleTree::Node> nodes;
            for (const auto& each : level)
                nodes.append(each.first);
            const QList<AccessibleTree::Reading> read = tree->read(nodes, AccessibleTree::ReadExtents | AccessibleTree::ReadChildren);
            QList<std::pair<AccessibleTree::Node, QRect>> next;
            for (qsizetype at = 0; at < level.size(); ++at) {
                const QRect extents = read.at(at).extents.value_or(QRect());
                if (depth > 0 && !extents.isEmpty() && (extents.top() < frame.top() - 1 || extents.bottom() > frame.bottom() + 1))
                    return PageInView { level.at(at).second, extents };
                for (const AccessibleTree::Node& child : read.at(at).children)
                    next.append({ child, extents });
            }
            level = std::move(next);
        }
        return std::nullopt;
    }

    // The page's parts below the window, checked as the first view is: a part out of the view
    // reads as hidden and lists none of its controls, so the page is brought down by the wheel a
    // few steps at a time, as a person scrolls it, each new view pictured and checked, to the
    // page's end; then back to its top, where the next reader of the page looks first.
    void checkPageBelowTheFold(TarvoPage page, const QString& languageName, const QString& appearance, InterfaceLanguage language)
    {
        // Well past the tallest page at the wheel's steps: a view that never reaches its end.
        constexpr int mostViews = 40;
        std::optional<PageInView> place = pageInView();
        int views = 0;
        while (place && place->content.bottom() > place->view.bottom() + 1) {
            ASSERT_LT(++views, mostViews) << rawValue(page).toStdString() << ": the wheel never reached the page's end";
            const int top = place->content.top();
            WheelSweep down;
            wheelPage(down);
            ASSERT_TRUE(waitUntil(
                [&] {
                    place = pageInView();
                    return place && place->content.top() != top;
                },
                (rawValue(page) + QStringLiteral(" scrolled on by the wheel")).toStdString()));
            pictureAndCheck(rawValue(page) + QStringLiteral("-below-%1").arg(views), languageName, appearance, language, true);
        }
        std::fprintf(stdout, "gallery: %s: %d views below the first\n", qPrintable(rawValue(page)), views);
        // Up: a sweep at its bottom turns the wheel up.
        WheelSweep up;
        ASSERT_TRUE(waitUntil(
            [&] {
                place = pageInView();
                if (!place || place->content.top() >= place->view.top())
                    return true;
                up = WheelSweep { 200, true };
                wheelPage(up);
                return false;
            },
            (rawValue(page) + QStringLiteral(" back at its top")).toStdString()));
        m_wheelSweeps[page] = {};
    }

    // A sheet that the control `opens` picks on `page` opens, pictured and checked as `what`,
    // then closed with Escape. Each of `rows` (a list's row, named by its title then its other
    // lines, as App Connections names its apps) is then chosen in it, as a screen reader checks
    // one, and the sheet pictured again as `what-ROW` once that row is checked: a connection's own
    // form shows only once its app is chosen.
    void pictureSheet(TarvoPage page, const std::function<bool(const QString&)>& opens, const QString& what, const QString& languageName,
        const QString& appearance, InterfaceLanguage language, const QStringList& rows = {})
    {
        SCOPED_TRACE(what.toStdString());
        ASSERT_TRUE(openPage(page, language));
        const int before = shownWindowCount();
        // The control as the page shows it now, enabled: a page rebuilt under the press (Home
        // refreshes itself as its figures change) leaves objects that answer and open nothing.
        ASSERT_TRUE(waitUntil(
            [&] { return pressShown(opens, page); }, (what + QStringLiteral("'s control")).toStdString()));
        ASSERT_TRUE(waitUntil([&] { return shownWindowCount() > before; }, what.toStdString()));
        pictureAndCheck(what, languageName, appearance, language, true);
        for (const QString& row : rows) {
            const auto named = [&](const QString& name) { return name.startsWith(row + QLatin1Char('\n')); };
            ASSERT_TRUE(press(*venkal, named, qPrintable(what + QStringLiteral("'s row ") + row)));
            ASSERT_TRUE(waitUntil(
                [&] {
                    const QList<AccessibleTree::Node> found = tree->findNamed(*venkal, named);
                    return std::any_of(found.begin(), found.end(),
                        [&](const AccessibleTree::Node& node) { return tree->states(node) & gallery_atspi::checkedState; });
                },
                (what + QStringLiteral("'s row ") + row + QStringLiteral(" chosen")).toStdString()));
            pictureAndCheck(what + QLatin1Char('-') + row.toLower(), languageName, appearance, language, true);
        }
        session->pressKey(QStringLiteral("Escape"));
        ASSERT_TRUE(waitUntil([&] { return shownWindowCount() == before; }, (what + QStringLiteral(" closed")).toStdString()));
    }

    // The Studio's Mine, the tab beside Discover (the one the page opens on): its own words (its
    // "Create agent", its empty list) are read only there, in its first view; the resources below
    // it are Discover's too. Discover is chosen again after, where the sheets' controls are.
    void pictureStudioMine(const QString& languageName, const QString& appearance, InterfaceLanguage language)
    {
        ASSERT_TRUE(openPage(TarvoPage::agents, language));
        const QString mine = agents_section::title(AgentsSection::mine, language);
        const QString create
            = interface_language::localized(language, QString::fromUtf8("创建 Agent"), QStringLiteral("Create agent"));
        // A tab's page left out of sight may still be on the bus, read as not showing.
        const auto createShows = [&] {
            const QList<AccessibleTree::Node> found = tree->findNamed(*venkal, create);
            return std::any_of(found.begin(), found.end(),
                [&](const AccessibleTree::Node& node) { return tree->states(node) & gallery_atspi::showingState; });
        };
        ASSERT_TRUE(pressUntil(mine, createShows, "the Studio's Mine"));
        pictureAndCheck(QStringLiteral("agents-mine"), languageName, appearance, language, true);
        const QString discover = agents_section::title(AgentsSection::discover, language);
        ASSERT_TRUE(pressUntil(discover, [&] { return !createShows(); }, "the Studio's Discover again"));
    }

    // The sheets a person opens from the pages, each from the control that opens it.
    void pictureSheets(const QString& languageName, const QString& appearance, InterfaceLanguage language)
    {
        HomeDashboardView home;
        home.language = language;
        const struct {
            TarvoPage page;
            QString control;
            QString what;
            // Offered only to a profile that has not used the program yet.
            bool freshOnly = false;
            // Rows chosen in it, each pictured.
            QStringList rows = {};
        } sheets[] = {
            { TarvoPage::dashboard, home.editAccessibleName(home.inputTitle()), QStringLiteral("assistant-editor") },
            { TarvoPage::dashboard, home.text(HomeDashboardCopy::addAction), QStringLiteral("snippet-composer") },
            { TarvoPage::dashboard, home.text(HomeDashboardCopy::manageAllAction), QStringLiteral("snippet-manager") },
            // A profile that never tried the voice walkthrough is offered it on Home: the setup sheet.
            { TarvoPage::dashboard, interface_language::localized(language, QString::fromUtf8("打开教程"), QStringLiteral("Open the tutorial")),
                QStringLiteral("setup-sheet"), true },
            // The Studio's overview cards name their buttons with the card's title.
            { TarvoPage::agents,
                StudioCopy::text(StudioCopy::Key::edit, language) + QStringLiteral(", ") + StudioCopy::text(StudioCopy::Key::myProfile, language),
                QStringLiteral("profile") },
            { TarvoPage::agents,
                StudioCopy::text(StudioCopy::Key::manage, language) + QStringLiteral(", ")
                    + StudioCopy::text(StudioCopy::Key::appConnections, language),
                // The connections' own forms: Notion's guided steps, Flomo's webhook or token,
                // Todoist's token, Obsidian's vault folder.
                QStringLiteral("app-connections"), false,
                { QStringLiteral("Notion"), QStringLiteral("Flomo"), QStringLiteral("Todoist"), QStringLiteral("Obsidian") } },
            // The first of the Studio's items that a person edits (the writing check), its Edit
            // named with the item.
            { TarvoPage::agents, studio_parts::editItemLabel(QStringLiteral("Writing check"), language), QStringLiteral("item-editor") },
            { TarvoPage::agents, StudioAgentsPage::viewAllLabel(language), QStringLiteral("dictionary") },
        };
        const bool keptProfile = !qEnvironmentVariable("VENKAL_GALLERY_PROFILE").isEmpty();
        for (const auto& sheet : sheets) {
            // A kept profile that has been used (scripts/demo-profile) is welcomed back, not
            // offered the walkthrough.
            if (sheet.freshOnly && keptProfile)
                continue;
            ASSERT_NO_FATAL_FAILURE(pictureSheet(sheet.page, [&](const QString& name) { return name == sheet.control; }, sheet.what,
                languageName, appearance, language, sheet.rows));
        }
    }

    // Home's full history, then the floating panels (the recording's status panel, the Smart
    // Actions panel, the snippets' palette), each pictured and checked while it shows, then
    // closed; and the tray menu.
    void pictureFloatingWindows(const QString& languageName, const QString& appearance, InterfaceLanguage language)
    {
        const QString viewAll = HomeHistoryListModel::viewAllTitle(language);
        ASSERT_NO_FATAL_FAILURE(pictureSheet(TarvoPage::dashboard, [&](const QString& name) { return name == viewAll; },
            QStringLiteral("history"), languageName, appearance, language));

        // The recording's panel: the dictation shortcut on the target, cancelled with Escape.
        ASSERT_TRUE(session->focusTarget(QStringLiteral("singleLine")).isEmpty());
        std::optional<QImage> screenBefore = screenNow();
        ASSERT_GE(session->doubleTapControl(), 0);
        ASSERT_TRUE(waitUntil([&] { return session->statusHudShown(); }, "the recording's status panel"));
        // Its level meter moves while it records: it never holds still.
        pictureAndCheckPanel("venkal-status-hud", QStringLiteral("recording"), languageName, appearance, language, screenBefore, false);
        session->pressKey(QStringLiteral("Escape"));
        ASSERT_TRUE(waitUntil([&] { return !session->statusHudShown(); }, "the recording cancelled"));

        // The Smart Actions panel over a selection in the target, closed with Escape.
        ASSERT_TRUE(e2eSelectInTarget(*session, QStringLiteral("Meet me at the station at nine")).isEmpty());
        screenBefore = screenNow();
        const qsizetype draftsBefore = session->venkal().output().count("smart_translate_draft_open");
        ASSERT_GE(session->pressKey(QStringLiteral("Super_L+Shift_L")), 0);
        ASSERT_TRUE(waitUntil([&] { return session->windowWithRoleShown("venkal-smart-actions-hud"); }, "the Smart Actions panel"));
        // Pictured once it read the selection, not while it reads it.
        ASSERT_TRUE(waitUntil(
            [&] {
                const QByteArray log = session->venkal().output();
                return log.count("smart_translate_draft_open") > draftsBefore && log.lastIndexOf("selection_present=true") > log.lastIndexOf("smart_translate_draft_open");
            },
            "the Smart Actions draft over the selection"));
        pictureAndCheckPanel("venkal-smart-actions-hud", QStringLiteral("smart-actions"), languageName, appearance, language, screenBefore, true);
        session->pressKey(QStringLiteral("Escape"));
        ASSERT_TRUE(waitUntil([&] { return !session->windowWithRoleShown("venkal-smart-actions-hud"); }, "the Smart Actions panel closed"));

        // The snippets' palette on its shortcut, closed by it again. It opens only over snippets
        // of the user's own, which a fresh profile is given and a kept one may not hold.
        if (qEnvironmentVariable("VENKAL_GALLERY_PROFILE").isEmpty()) {
            ASSERT_TRUE(session->focusTarget(QStringLiteral("singleLine")).isEmpty());
            screenBefore = screenNow();
            ASSERT_GE(session->pressKey(QStringLiteral("alt+c")), 0);
            ASSERT_TRUE(waitUntil([&] { return session->windowWithRoleShown("venkal-common-text-palette"); }, "the snippets' palette"));
            pictureAndCheckPanel("venkal-common-text-palette", QStringLiteral("snippets"), languageName, appearance, language, screenBefore, true);
            ASSERT_GE(session->pressKey(QStringLiteral("alt+c")), 0);
            ASSERT_TRUE(waitUntil([&] { return !session->windowWithRoleShown("venkal-common-text-palette"); }, "the snippets' palette closed"));
        }

        checkTrayMenu(languageName, appearance, language);
    }

    // The toolkit's accessibility bridge gives places in its own device-independent pixels, the
    // screen and the window manager in the screen's: at a scale factor the two differ by it.
    QRect onScreen(const QRect& onTheBus) const
    {
        return QRect(onTheBus.topLeft() * m_busScale, onTheBus.size() * m_busScale);
    }
    QRect onBus(const QRect& onTheScreen) const
    {
        return QRect(onTheScreen.topLeft() / m_busScale, onTheScreen.size() / m_busScale);
    }

    // ---- The panels a person brings up by using the program: the status panel's phases, the
    // fallback panel, the voice command's preview and result, the Smart Actions panel with
    // nothing selected, with its result and with a writing check, smart reply (the panel that
    // asks how to answer, then the reply), the learning card.
    // The costly ones (a session of their own, or a recording each) only in the by-hand set:
    // VENKAL_GALLERY_PANELS=all, which scripts/gallery --all-panels sets.

    static bool everyPanel() { return qEnvironmentVariable("VENKAL_GALLERY_PANELS") == QLatin1String("all"); }

    // The catalog's text for `english` in `language`, as a panel shows it.
    static QString catalogText(const QString& english, InterfaceLanguage language)
    {
        const auto& texts = VenkalLocalizationCatalog::shared().exactTexts();
        const auto found = texts.constFind(english);
        return found == texts.cend() ? english : found.value().text(language).value_or(english);
    }

    // How often Venkal logged `line` so far.
    qsizetype loggedCount(const QByteArray& line) { return session->venkal().output().count(line); }

    // Whether the status panel, once it logged showing `phase` after `before` such lines, shows
    // it: its window named with that phase's title. (An error or a result follows the phase that
    // waited for it only once that one's bar has run full, under the old title.)
    bool statusPanelShows(const QByteArray& phase, qsizetype before)
    {
        static const QRegularExpression line(QStringLiteral("venkal\\.hud info: show (\\S+) title: (.*) lifecycle: "));
        QStringList titles;
        for (QRegularExpressionMatchIterator it = line.globalMatch(QString::fromUtf8(session->venkal().output())); it.hasNext();) {
            const QRegularExpressionMatch match = it.next();
            if (match.captured(1) == QLatin1String(phase))
                titles << match.captured(2);
        }
        if (titles.size() <= before)
            return false;
        for (const AccessibleTree::Node& top : tree->children(*venkal)) {
            if ((tree->states(top) & gallery_atspi::showingState) && tree->name(top) == titles.last())
                return true;
        }
        return false;
    }

    // A panel that `opens` brings up (true once it asked for it), pictured and checked as `what`
    // once `ready` holds, then closed by `closes` (none: it stays for what comes next).
    void picturePanelWhen(const QByteArray& role, const QString& what, const std::function<bool()>& opens, const std::function<bool()>& ready,
        bool still, const std::function<void()>& closes, const QString& languageName, const QString& appearance, InterfaceLanguage language)
    {
        SCOPED_TRACE(what.toStdString());
        const std::optional<QImage> screenBefore = screenNow();
        ASSERT_TRUE(opens()) << what.toStdString();
        ASSERT_TRUE(waitUntil([&] { return session->windowWithRoleShown(role) && ready(); }, what.toStdString()))
            << session->venkal().output().right(4000).toStdString();
        ASSERT_NO_FATAL_FAILURE(pictureAndCheckPanel(role, what, languageName, appearance, language, screenBefore, still));
        if (!closes)
            return;
        closes();
        ASSERT_TRUE(waitUntil([&] { return !session->windowWithRoleShown(role); }, (what + QStringLiteral(" closed")).toStdString()))
            << session->venkal().output().right(4000).toStdString();
    }

    // A dictation into the target's field whose status panel, once it logs `phase`, is pictured
    // as `what`; the polish functions answer as `scenario` says, and `closes` (if any) ends it.
    void pictureStatusPhase(const QString& scenario, const QByteArray& phase, const QString& what, const SpokenClip& clip,
        const std::function<void()>& closes, const QString& languageName, const QString& appearance, InterfaceLanguage language)
    {
        ASSERT_TRUE(session->setBackendScenario(scenario)) << scenario.toStdString();
        ASSERT_TRUE(session->focusTarget(QStringLiteral("singleLine")).isEmpty());
        const QByteArray shown = QByteArrayLiteral("venkal.hud info: show ") + phase;
        const qsizetype before = loggedCount(shown);
        ASSERT_NO_FATAL_FAILURE(picturePanelWhen("venkal-status-hud", what,
            [&] {
                const QString dictated = session->dictate(clip);
                EXPECT_TRUE(dictated.isEmpty()) << dictated.toStdString();
                return dictated.isEmpty();
            },
            [&] { return statusPanelShows(phase, before); }, phase != "polishing", closes, languageName, appearance, language));
    }

    // The panels of this session's program as it stands: the Smart Actions panel over nothing
    // selected and with its result, the status panel's error, and in the by-hand set the status
    // panel while it processes and with its result, the fallback panel, the voice command's
    // preview and the correction card's question.
    void picturePanelsInUse(const QString& languageName, const QString& appearance, InterfaceLanguage language)
    {
        const QByteArray smartActions("venkal-smart-actions-hud");
        // Nothing selected: the draft that takes a typed request, with the keyboard.
        ASSERT_TRUE(session->target().setText(QStringLiteral("singleLine"), QString()));
        ASSERT_TRUE(session->focusTarget(QStringLiteral("singleLine")).isEmpty());
        const qsizetype from = session->venkal().output().size();
        ASSERT_NO_FATAL_FAILURE(picturePanelWhen(smartActions, QStringLiteral("smart-actions-empty"),
            [&] { return session->pressKey(QStringLiteral("Super_L+Shift_L")) >= 0; },
            [&] { return smartActionsDraftOpenedSince(from, false) >= 0 && session->windowWithRoleFocused(smartActions); }, true,
            [&] { session->pressKey(QStringLiteral("Escape")); }, languageName, appearance, language));

        // The Smart Actions result: the selection translated at the backend.
        ASSERT_TRUE(e2eSelectInTarget(*session, QStringLiteral("Bonjour tout le monde")).isEmpty());
        // As the panel names it: the catalog holds no Chinese, which the views carry themselves.
        const QString copy = interface_language::localized(language, QString::fromUtf8("复制"), QStringLiteral("Copy"));
        ASSERT_NO_FATAL_FAILURE(picturePanelWhen(smartActions, QStringLiteral("smart-actions-result"),
            [&] {
                openAndSubmit();
                return !::testing::Test::HasFatalFailure();
            },
            [&] { return tree->firstNamed(*venkal, copy).has_value(); }, true, [&] { session->pressKey(QStringLiteral("Escape")); },
            languageName, appearance, language));

        const SpokenClip clip = SpokenClip::make(QStringLiteral("hello from venkal"), session->logDirectory());
        ASSERT_TRUE(clip.error.isEmpty()) << clip.error.toStdString();
        // The error keeps the recording and offers it again for a while: the person discards it.
        const QString discard = interface_language::localized(language, QString::fromUtf8("丢弃"), QStringLiteral("Discard"));
        ASSERT_NO_FATAL_FAILURE(pictureStatusPhase(
            QStringLiteral("error_json"), "error", QStringLiteral("status-error"), clip,
            [&] {
                EXPECT_TRUE(waitUntil(
                    [&] {
                        for (const AccessibleTree::Node& node : tree->findNamed(*venkal, discard)) {
                            if ((tree->states(node) & gallery_atspi::showingState) && tree->doAction(node, { QStringLiteral("Press") }))
                                return true;
                        }
                        return false;
                    },
                    "the error panel's Discard"));
            },
            languageName, appearance, language));
        ASSERT_TRUE(session->setBackendScenario(QStringLiteral("ok")));
        // The voice command's preview of one note, closed with Escape: the panel's own controls
        // in every run, CI's too.
        ASSERT_NO_FATAL_FAILURE(pictureVoiceCommandPreview(e2eOneNotePlan(), QStringLiteral("note the shopping list"),
            QStringLiteral("voice-command-preview"), [] { return true; }, [&] { session->pressKey(QStringLiteral("Escape")); },
            languageName, appearance, language));
        if (!everyPanel()) {
            // The question a preview asks, which the by-hand set pictures on a profile of its own:
            // in CI's runs this session holds the desktop's task lists it needs.
            ASSERT_NO_FATAL_FAILURE(pictureVoiceCommandQuestion(languageName, appearance, language));
            return;
        }
        // While an answer that never comes is awaited; Escape cancels it, and the panel says so
        // as its result. The notice goes on its own after a moment, which a busy machine spends
        // before it is pictured: the program holds it while the hold file stands, until it has
        // been pictured and read.
        ASSERT_NO_FATAL_FAILURE(pictureStatusPhase(
            QStringLiteral("hang"), "polishing", QStringLiteral("status-processing"), clip, {}, languageName, appearance, language));
        const qsizetype results = loggedCount("venkal.hud info: show success");
        QFile hold(inputCancelledHold());
        const auto released = qScopeGuard([&] { hold.remove(); });
        ASSERT_NO_FATAL_FAILURE(picturePanelWhen("venkal-status-hud", QStringLiteral("status-result"),
            [&] { return hold.open(QIODevice::WriteOnly) && session->pressKey(QStringLiteral("Escape")) >= 0; },
            [&] { return statusPanelShows("success", results); }, true, [&] { EXPECT_TRUE(hold.remove()); }, languageName,
            appearance, language));

        // The fallback panel: the answer comes once the focus is in the password field, where
        // nothing is typed.
        ASSERT_TRUE(session->setBackendScenario(QStringLiteral("slow")));
        ASSERT_TRUE(session->focusTarget(QStringLiteral("singleLine")).isEmpty());
        ASSERT_NO_FATAL_FAILURE(picturePanelWhen("venkal-insert-fallback-hud", QStringLiteral("fallback"),
            [&] {
                const QString dictated = session->dictate(clip);
                EXPECT_TRUE(dictated.isEmpty()) << dictated.toStdString();
                return dictated.isEmpty() && session->target().focus(QStringLiteral("password"));
            },
            [&] { return true; }, true,
            // It leaves the keyboard with the application: its close mark, as a screen reader presses it.
            [&] {
                VoiceInsertFallbackHUDController::Presentation shown;
                shown.interfaceLanguage = language;
                EXPECT_TRUE(press(*venkal, shown.closeTitle()));
            },
            languageName, appearance, language));
        ASSERT_TRUE(session->setBackendScenario(QStringLiteral("ok")));

        // The correction card's question, once a dictation was written into the target's field
        // (dictated again while the clock takes the write); answered Not now.
        ASSERT_TRUE(session->target().setText(QStringLiteral("singleLine"), QStringLiteral("Note: ")));
        const CorrectionLearningHUDViewModel card(correction_learning_card::Consent {}, language);
        ASSERT_NO_FATAL_FAILURE(picturePanelWhen("venkal-correction-learning-hud", QStringLiteral("correction-card"),
            [&] {
                QJsonObject receipt;
                const QString written = dictateAgainstTheClock(
                    [&] { return session->focusTarget(QStringLiteral("singleLine")) + session->dictate(clip); }, E2eDelivery::written,
                    &receipt);
                EXPECT_TRUE(written.isEmpty()) << written.toStdString();
                return written.isEmpty();
            },
            [&] { return true; }, true, [&] { EXPECT_TRUE(press(*venkal, card.notNowTitle())); }, languageName, appearance, language));
        ASSERT_NO_FATAL_FAILURE(pictureNoSpeechWarning(languageName, appearance, language));
    }

    // The voice command's preview panel of the plan the test backend makes of `plan`, brought up
    // by `words` spoken on the voice command's shortcut and pictured as `what` once it holds the
    // keyboard and `ready` holds; `closes` as picturePanelWhen's.
    void pictureVoiceCommandPreview(const QJsonObject& plan, const QString& words, const QString& what, const std::function<bool()>& ready,
        const std::function<void()>& closes, const QString& languageName, const QString& appearance, InterfaceLanguage language)
    {
        ASSERT_TRUE(session->setCreatedPreview(plan));
        const SpokenClip command = SpokenClip::make(words, session->logDirectory());
        ASSERT_TRUE(command.error.isEmpty()) << command.error.toStdString();
        ASSERT_NO_FATAL_FAILURE(picturePanelWhen(kGalleryPreviewPanelRole, what,
            [&] {
                // Away from the password field, where the shortcuts are off.
                const QString spoken = session->focusTarget(QStringLiteral("singleLine")) + session->speakVoiceCommand(command);
                EXPECT_TRUE(spoken.isEmpty()) << spoken.toStdString();
                return spoken.isEmpty();
            },
            [&] { return session->windowWithRoleFocused(kGalleryPreviewPanelRole) && ready(); }, true, closes, languageName, appearance,
            language));
    }

    // The question the preview panel asks itself: a reminder said for three o'clock without its
    // day (the test backend's "reminders_day_open" plan). The panel asking it; then its date menu,
    // reached by Tab and opened with Space, pictured over the panel; Escape closes the menu alone
    // and the focus is back on it, and Escape again the panel.
    void pictureVoiceCommandQuestion(const QString& languageName, const QString& appearance, InterfaceLanguage language)
    {
        const QString chooseDay = VoiceCommandPreviewCopy::text(VoiceCommandPreviewCopy::Key::chooseDate, language);
        ASSERT_NO_FATAL_FAILURE(pictureVoiceCommandPreview(galleryDayOpenReminderPlan(), galleryDayOpenReminderWords(),
            QStringLiteral("voice-command-question"),
            [&] { return tree->firstNamed(*venkal, chooseDay).has_value(); }, {}, languageName, appearance, language));
        const QString cancel = catalogText(QStringLiteral("Cancel"), language);
        const auto onTheMenu = [&](const QString& name, const QString&) { return name == chooseDay; };
        ASSERT_NO_FATAL_FAILURE(tabUntilFocused(onTheMenu, "the day's menu", cancel));
        // The pointer out of the menu's way: a row under it would be the one shown chosen.
        ASSERT_TRUE(session->desktop().xdotool({ QStringLiteral("mousemove"), QStringLiteral("0"), QStringLiteral("0") }).succeeded());
        const std::optional<QImage> screenBefore = screenNow();
        ASSERT_GE(session->pressKey(QStringLiteral("space")), 0);
        ASSERT_TRUE(waitUntil([&] { return session->windows().popupMenuShown(); }, "the menu of the days offered"));
        ASSERT_NO_FATAL_FAILURE(pictureAndCheckPanel(kGalleryPreviewPanelRole, QStringLiteral("voice-command-question-menu"), languageName,
            appearance, language, screenBefore, true, true));
        ASSERT_GE(session->pressKey(QStringLiteral("Escape")), 0);
        std::optional<std::pair<AccessibleTree::Node, QString>> focus;
        EXPECT_TRUE(waitUntil(
            [&] {
                focus = panelFocus(cancel);
                return !session->windows().popupMenuShown() && session->windowWithRoleShown(kGalleryPreviewPanelRole) && focus
                    && focus->second == chooseDay;
            },
            "Escape to close the day's menu alone, the focus back on it"))
            << "the focus on " << (focus ? focus->second.toStdString() : std::string("nothing"));
        ASSERT_GE(session->pressKey(QStringLiteral("Escape")), 0);
        ASSERT_TRUE(waitUntil([&] { return !session->windowWithRoleShown(kGalleryPreviewPanelRole); }, "the question's panel closed"))
            << session->venkal().output().right(4000).toStdString();
    }

    // The status panel's warning that no speech is heard yet (a recording of silence past the
    // recorder's wait), cancelled with Escape.
    void pictureNoSpeechWarning(
        const QString& languageName, const QString& appearance, InterfaceLanguage language)
    {
        ASSERT_TRUE(session->focusTarget(QStringLiteral("singleLine")).isEmpty());
        const QString keepRecording = recording_texts::keepRecording(language);
        ASSERT_NO_FATAL_FAILURE(picturePanelWhen(
            "venkal-status-hud", QStringLiteral("status-no-speech"),
            [&] {
                if (session->doubleTapControl() < 0
                    || !waitUntil([&] { return session->statusHudShown(); }, "the recording"))
                    return false;
                // A tenth of a second of silence: the microphone goes on with silence after it.
                session->microphone().play(std::vector<float>(48000 * 2 / 10, 0.0f));
                return true;
            },
            // Its bar runs down to the stop: it never holds still.
            [&] { return tree->firstNamed(*venkal, keepRecording).has_value(); }, false,
            [&] { session->pressKey(QStringLiteral("Escape")); }, languageName, appearance, language));
        session->microphone().release();
    }

    // The by-hand set's panels that need a profile of their own: a signed-in account with the
    // voice translation's learning extension, a vault and the desktop's task lists the voice
    // command writes to and the official writing check added from Discover. The learning card
    // after a translation, the voice command's result once created and the question its preview
    // asks, the writing check's suggestions.
    void picturePanelsOfTheirOwnProfile(const QString& languageName, const QString& appearance, InterfaceLanguage language)
    {
        if (!everyPanel())
            return;
        DictationSession::Options options = optionsFor(languageName, appearance, false);
        options.signedInAccount = DictationSession::Options::SignedInAccount { QStringLiteral("learner-1") };
        options.officialCatalog = QStringLiteral("studio");
        options.learningExtension = true;
        options.vaultConnector = true;
        // The desktop's task lists connected: the reminder whose day the preview asks goes there.
        options.remindersConnector = true;
        // An assistant of the user's own in write mode, on Alt+J: its shortcut opens the
        // professional assistant's panel over the selection, once the backend holds it.
        const DictationSession::Options::CustomAssistant expert = galleryAltJAssistant(
            QStringLiteral("Ask an expert"), QStringLiteral("Answer as a careful editor."), QStringLiteral("write"));
        options.customAssistant = expert;
        // Correction learning said yes to: the correction card offers to remember a correction.
        options.correctionLearningConsent = QStringLiteral("enabled");
        ASSERT_NO_FATAL_FAILURE(startWithOfficialAction(
            QStringLiteral("official.writing_check"), QStringLiteral("Writing check"), QStringLiteral("checkmark.seal"), options));

        // The writing check's suggestions over a selection with two misspellings.
        ASSERT_TRUE(e2eSelectInTarget(*session, QStringLiteral("I saw teh cat and teh dog.")).isEmpty());
        const qsizetype completedBefore = loggedCount("content_action_completed");
        ASSERT_NO_FATAL_FAILURE(picturePanelWhen("venkal-smart-actions-hud", QStringLiteral("writing-check"),
            [&] {
                openAndSubmit();
                return !::testing::Test::HasFatalFailure();
            },
            [&] { return loggedCount("content_action_completed") > completedBefore; }, true, [&] { session->pressKey(QStringLiteral("Escape")); },
            languageName, appearance, language));

        // The professional assistant's question panel over a selection, closed with Escape.
        ASSERT_TRUE(waitUntil(
            [&] {
                for (const QJsonValue& agent :
                    e2eJsonDocument(session->workspaceDocumentPath()).value(QStringLiteral("agents")).toArray()) {
                    if (agent[QStringLiteral("name")] == expert.name
                        && agent[QStringLiteral("remoteSyncState")] == QStringLiteral("synced"))
                        return true;
                }
                return false;
            },
            "the write-mode assistant held by the backend"));
        ASSERT_TRUE(e2eSelectInTarget(*session, QStringLiteral("Is it fewer or less items?")).isEmpty());
        const qsizetype questionsBefore = loggedCount("question taken, length");
        ASSERT_NO_FATAL_FAILURE(picturePanelWhen(
            "venkal-professional-assistant-hud", QStringLiteral("professional-assistant"),
            [&] { return session->pressKey(expert.keys) >= 0; },
            [&] { return loggedCount("question taken, length") > questionsBefore; }, true,
            [&] { session->pressKey(QStringLiteral("Escape")); }, languageName, appearance, language));

        // The correction card that offers to remember a correction: a misheard name dictated
        // into the field and mended there by hand; once the field settles and the focus moves
        // on, the card asks. Answered Don't suggest.
        {
            const QString misheard = QStringLiteral("Note: Send the slides to Venkul. (draft)");
            const QString mended = QStringLiteral("Note: Send the slides to Venkal. (draft)");
            ASSERT_TRUE(session->setBackendScenario(QStringLiteral("ok"), QStringLiteral("Send the slides to Venkul.")));
            const SpokenClip words = SpokenClip::make(QStringLiteral("send the slides to venkul"), session->logDirectory());
            ASSERT_TRUE(words.error.isEmpty()) << words.error.toStdString();
            TargetApp& target = session->target();
            const CorrectionLearningHUDViewModel card(correction_learning_card::Consent {}, language);
            ASSERT_NO_FATAL_FAILURE(picturePanelWhen("venkal-correction-learning-hud", QStringLiteral("correction-card-remember"),
                [&] {
                    QJsonObject receipt;
                    const QString written = dictateAgainstTheClock(
                        [&]() -> QString {
                            if (!target.setText(QStringLiteral("singleLine"), QStringLiteral("Note:  (draft)")))
                                return QStringLiteral("the field: ") + target.errorText();
                            if (const QString focused = session->focusTarget(QStringLiteral("singleLine")); !focused.isEmpty())
                                return focused;
                            if (!target.command({ { "command", "select" }, { "field", "singleLine" }, { "start", 6 }, { "length", 0 } }))
                                return QStringLiteral("cannot place the caret: ") + target.errorText();
                            return session->dictate(words);
                        },
                        E2eDelivery::readBack, &receipt);
                    EXPECT_TRUE(written.isEmpty()) << written.toStdString();
                    if (!written.isEmpty() || !target.waitForFieldText(QStringLiteral("singleLine"), misheard))
                        return false;
                    // The name mended by hand, as a person mends it.
                    const qsizetype at = mended.indexOf(QStringLiteral("Venkal"));
                    const qsizetype typedFrom = session->venkal().output().size();
                    if (!target.command({ { "command", "select" }, { "field", "singleLine" }, { "start", at }, { "length", 6 } })
                        || !session->desktop()
                                .xdotool({ QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("60"), QStringLiteral("Venkal") })
                                .succeeded()
                        || !target.waitForFieldText(QStringLiteral("singleLine"), mended))
                        return false;
                    // Settled once two reads a moment apart agree; a move away sooner drops the edit.
                    return waitUntil([&] { return e2eFieldSettledWithACorrection(session->venkal().output().mid(typedFrom)); },
                               "the mended field settled")
                        && target.focus(QStringLiteral("multiLine"));
                },
                [&] { return tree->firstNamed(*venkal, card.rememberTitle()).has_value(); }, true,
                [&] { EXPECT_TRUE(press(*venkal, card.dontSuggestTitle())); }, languageName, appearance, language));
            ASSERT_TRUE(session->setBackendScenario(QStringLiteral("ok"), session->options().transcript));
        }

        // The voice command's result: the note created in the vault, Space on its create button.
        ASSERT_TRUE(session->setCreatedVaultNotes({ QStringLiteral("Shopping list") }));
        const SpokenClip command = SpokenClip::make(QStringLiteral("note the shopping list"), session->logDirectory());
        ASSERT_TRUE(command.error.isEmpty()) << command.error.toStdString();
        const QByteArray preview(kGalleryPreviewPanelRole);
        const qsizetype runsBefore = loggedCount("vc_run_finished");
        ASSERT_NO_FATAL_FAILURE(picturePanelWhen(preview, QStringLiteral("voice-command-result"),
            [&] {
                const QString spoken = session->focusTarget(QStringLiteral("singleLine")) + session->speakVoiceCommand(command);
                EXPECT_TRUE(spoken.isEmpty()) << spoken.toStdString();
                return spoken.isEmpty() && waitUntil([&] { return session->windowWithRoleFocused(preview); }, "the preview with the keyboard")
                    && session->pressKey(QStringLiteral("space")) >= 0;
            },
            [&] { return loggedCount("vc_run_finished") > runsBefore; }, true, [&] { session->pressKey(QStringLiteral("Escape")); },
            languageName, appearance, language));
        ASSERT_NO_FATAL_FAILURE(pictureVoiceCommandQuestion(languageName, appearance, language));

        // The learning card after a translation (the voice translation's shortcut, Ctrl+Alt). Its
        // card speaks to the learner in the language they spoke, English here, whatever the
        // interface's: its texts are checked against that language.
        const InterfaceLanguage spoken = InterfaceLanguage::english;
        ASSERT_TRUE(session->focusTarget(QStringLiteral("singleLine")).isEmpty());
        const SpokenClip clip = SpokenClip::make(QStringLiteral("hello from venkal"), session->logDirectory());
        ASSERT_TRUE(clip.error.isEmpty()) << clip.error.toStdString();
        ASSERT_NO_FATAL_FAILURE(picturePanelWhen("venkal-learning-card-hud", QStringLiteral("learning-card"),
            // Said again when a busy machine's clock lost its delivery (the card comes with a
            // delivery, not with the panel that holds a lost one's text).
            [&] {
                QJsonObject receipt;
                const QString said = dictateAgainstTheClock(
                    [&] { return session->focusTarget(QStringLiteral("singleLine")) + session->dictateWithShortcut(QStringLiteral("ctrl+alt"), clip); },
                    E2eDelivery::written, &receipt);
                EXPECT_TRUE(said.isEmpty()) << said.toStdString();
                return said.isEmpty();
            },
            [&] { return true; }, true,
            // The card leaves the keyboard with the application: its close mark, pressed.
            [&] { EXPECT_TRUE(press(*venkal, catalogText(QStringLiteral("Close learning tip"), spoken))); }, languageName, appearance,
            spoken));
        EXPECT_TRUE(session->criticalLines().isEmpty()) << session->criticalLines().join('\n').toStdString();
        endSession();

        // Smart reply, the official action added from Discover, over a selected message: the
        // panel that asks how to answer, then the drafted reply. Beside it an assistant of the
        // user's own in reply mode, on Alt+J, whose shortcut opens its own panel.
        DictationSession::Options replying = optionsFor(languageName, appearance, false);
        const DictationSession::Options::CustomAssistant replier = galleryAltJAssistant(
            QStringLiteral("Reply helper"), QStringLiteral("Answer briefly and kindly."), QStringLiteral("reply"));
        replying.customAssistant = replier;
        ASSERT_NO_FATAL_FAILURE(startWithOfficialAction(QStringLiteral("official.smart_reply"), QStringLiteral("Smart reply"),
            QStringLiteral("arrowshape.turn.up.left"), replying));
        // The reply assistant's own panel over the selected message, closed with Escape.
        ASSERT_TRUE(e2eSelectInTarget(*session, QStringLiteral("Can we move the review to Thursday?")).isEmpty());
        const qsizetype draftsBefore = loggedCount("draft opened, message length");
        ASSERT_NO_FATAL_FAILURE(picturePanelWhen("venkal-smart-reply-hud", QStringLiteral("reply-draft"),
            [&] { return session->pressKey(replier.keys) >= 0; }, [&] { return loggedCount("draft opened, message length") > draftsBefore; },
            true, [&] { session->pressKey(QStringLiteral("Escape")); }, languageName, appearance, language));
        ASSERT_TRUE(e2eSelectInTarget(*session, QStringLiteral("Can we move the review to Thursday?")).isEmpty());
        const QByteArray intentPanel("venkal-reply-intent-panel");
        const SmartReplyIntentModel intent(language, 200, SmartReplyFollowUpKind::reply, {}, {});
        qsizetype repliesBefore = 0;
        ASSERT_NO_FATAL_FAILURE(picturePanelWhen(intentPanel, QStringLiteral("reply-intent"),
            [&] {
                openAndSubmit();
                return !::testing::Test::HasFatalFailure();
            },
            [&] { return session->windowWithRoleFocused(intentPanel); }, true,
            [&] {
                // The panel's field holds the keyboard: the intent typed into it.
                EXPECT_TRUE(session->desktop()
                                .xdotool({ QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("40"), QStringLiteral("yes, Thursday") })
                                .succeeded());
                repliesBefore = loggedCount("content_action_completed");
                EXPECT_TRUE(press(*venkal, intent.primaryTitle()));
            },
            languageName, appearance, language));
        ASSERT_NO_FATAL_FAILURE(picturePanelWhen("venkal-smart-actions-hud", QStringLiteral("smart-reply"), [] { return true; },
            [&] { return loggedCount("content_action_completed") > repliesBefore; }, true, [&] { session->pressKey(QStringLiteral("Escape")); },
            languageName, appearance, language));
        EXPECT_TRUE(session->criticalLines().isEmpty()) << session->criticalLines().join('\n').toStdString();
        endSession();

        // A content action's review: an action of the user's own that adds the selection to the
        // desktop's calendar, whose planned event is shown for Create before anything is written.
        // Its Cancel closes it, nothing written (the panel over a selection leaves the keyboard
        // with the application, so Escape is not its).
        DictationSession::Options reviewing = optionsFor(languageName, appearance, false);
        reviewing.calendarConnector = true;
        reviewing.contentActionConfiguration = e2eCreateInAppActionConfiguration(QStringLiteral("custom.add-to-calendar"),
            QStringLiteral("Add to Calendar"), QStringLiteral("calendar"), QStringLiteral("Add the selection to my calendar."),
            QStringLiteral("apple_calendar"));
        const QString reviewStarted = start(reviewing);
        ASSERT_TRUE(reviewStarted.isEmpty()) << reviewStarted.toStdString();
        ASSERT_TRUE(session->setContentActionPlan(QLatin1String(content_action_plans::timedEvent)));
        ASSERT_TRUE(e2eSelectInTarget(*session, QStringLiteral("Dentist tomorrow at nine, bring the insurance card")).isEmpty());
        const QString create = interface_language::localized(language, QString::fromUtf8("确认写入"), QStringLiteral("Create"));
        ASSERT_NO_FATAL_FAILURE(picturePanelWhen("venkal-smart-actions-hud", QStringLiteral("content-action-review"),
            [&] {
                openAndSubmit();
                return !::testing::Test::HasFatalFailure();
            },
            [&] { return tree->firstNamed(*venkal, create).has_value(); }, true,
            [&] { EXPECT_TRUE(press(*venkal, interface_language::localized(language, QString::fromUtf8("取消"), QStringLiteral("Cancel")))); },
            languageName, appearance, language));
        EXPECT_TRUE(session->criticalLines().isEmpty()) << session->criticalLines().join('\n').toStdString();
        endSession();

        // A cast of a selection from the Smart Actions panel's Zoze row: its preview of two notes,
        // then its source editor opened from the preview ("Edit source and instruction"); Escape
        // closes the editor, Escape again leaves the preview (the cast is parked).
        DictationSession::Options casting = optionsFor(languageName, appearance, false);
        casting.vaultConnector = true;
        casting.contentActionConfiguration = QJsonObject { { QStringLiteral("lastUsedActionID"), QStringLiteral("builtin.cast") } };
        const QString castStarted = start(casting);
        ASSERT_TRUE(castStarted.isEmpty()) << castStarted.toStdString();
        const QStringList notes { QStringLiteral("Pack the tent"), QStringLiteral("Charge the lamps") };
        ASSERT_TRUE(session->setCreatedPreview(QJsonObject { { QStringLiteral("vault_notes"), QJsonArray::fromStringList(notes) } }));
        ASSERT_TRUE(e2eSelectInTarget(*session, QStringLiteral("Pack the tent and charge the lamps before Friday")).isEmpty());
        const QByteArray castPanel("venkal-voice-command-preview-hud");
        const auto shownNamed = [&](const QString& name) {
            const QList<AccessibleTree::Node> found = tree->findNamed(*venkal, name);
            return std::any_of(found.begin(), found.end(),
                [&](const AccessibleTree::Node& node) { return tree->states(node) & gallery_atspi::showingState; });
        };
        const QString editSource = CastCopy::text(CastCopy::Key::editSource, language);
        ASSERT_NO_FATAL_FAILURE(picturePanelWhen(castPanel, QStringLiteral("cast-preview"),
            [&] {
                openAndSubmit();
                return !::testing::Test::HasFatalFailure();
            },
            // "Edit source and instruction" stands under the notes, read as hidden while the
            // list is scrolled away from it, and still pressed as a screen reader presses it.
            [&] { return shownNamed(notes.first()) && tree->firstNamed(*venkal, editSource).has_value(); }, true, {}, languageName,
            appearance, language));
        const QString replan = CastCopy::text(CastCopy::Key::replan, language);
        ASSERT_NO_FATAL_FAILURE(picturePanelWhen(castPanel, QStringLiteral("cast-editor"),
            [&] { return press(*venkal, editSource); }, [&] { return shownNamed(replan); }, true,
            [&] {
                session->pressKey(QStringLiteral("Escape"));
                EXPECT_TRUE(waitUntil([&] { return !shownNamed(replan) && shownNamed(notes.first()); }, "the source editor closed alone"));
                session->pressKey(QStringLiteral("Escape"));
            },
            languageName, appearance, language));
        EXPECT_TRUE(session->criticalLines().isEmpty()) << session->criticalLines().join('\n').toStdString();
        endSession();

        ASSERT_NO_FATAL_FAILURE(pictureConnectionSettingsWindow(languageName, appearance, language));
    }

    // The connection settings window a voice command's recovery opens when the app it waits for
    // is a remote server the user keeps (switched off here): the test backend plans a reminder
    // waiting for its connection, its recovery naming that server's instance. The reminder's
    // "Connect app" opens the panel's connect card, whose "Open Settings" opens the window; it is
    // pictured, closed by the window manager (which cancels the recovery), and Escape leaves the
    // preview.
    void pictureConnectionSettingsWindow(const QString& languageName, const QString& appearance, InterfaceLanguage language)
    {
        SCOPED_TRACE("connection-settings");
        DictationSession::Options options = optionsFor(languageName, appearance, false);
        options.connectors.append({ QStringLiteral("remote_mcp"), QStringLiteral("Team tools"),
            QJsonObject { { QStringLiteral("endpointURLString"), QStringLiteral("https://mcp.example.invalid/mcp") },
                { QStringLiteral("isEnabled"), false } },
            std::nullopt });
        const QString started = start(options);
        ASSERT_TRUE(started.isEmpty()) << started.toStdString();
        const QString server = session->connectorID(QStringLiteral("remote_mcp"));
        ASSERT_FALSE(server.isEmpty()) << "the remote server was not stored";
        using PreviewCopy = VoiceCommandPreviewCopy;
        const QString connectApp = PreviewCopy::text(PreviewCopy::Key::connectApp, language);
        const QString openSettings = PreviewCopy::text(PreviewCopy::Key::openSettings, language);
        ASSERT_NO_FATAL_FAILURE(pictureVoiceCommandPreview(
            QJsonObject { { QStringLiteral("reminders"), QJsonArray { QStringLiteral("Buy milk") } },
                { QStringLiteral("reminders_await_connection"), true }, { QStringLiteral("reminders_await_instance"), server } },
            QStringLiteral("remind me to buy milk tomorrow"), QStringLiteral("voice-command-connect-needed"),
            [&] { return tree->firstNamed(*venkal, connectApp).has_value(); }, {}, languageName, appearance, language));
        ASSERT_TRUE(press(*venkal, connectApp)) << session->venkal().output().right(4000).toStdString();
        const auto windowShown = [&] {
            for (const AccessibleTree::Node& top : tree->children(*venkal)) {
                if ((tree->states(top) & gallery_atspi::showingState) && tree->name(top) == openSettings)
                    return true;
            }
            return false;
        };
        // The card's confirm, not its hidden namesake that opens the desktop's privacy settings
        // after a refusal.
        ASSERT_TRUE(waitUntil([&] { return pressShown([&](const QString& name) { return name == openSettings; }); },
                        "the connect card's Open Settings pressed"))
            << session->venkal().output().right(4000).toStdString();
        // Its footer built: the way back to the preview (its Save button's words are the window's
        // own, which in Portuguese are not the preview's "Save settings").
        const QString back = PreviewCopy::text(PreviewCopy::Key::returnToVozudiRidi, language);
        ASSERT_TRUE(waitUntil([&] { return windowShown() && tree->firstNamed(*venkal, back).has_value(); }, "the connection settings window"))
            << session->venkal().output().right(4000).toStdString();
        ASSERT_NO_FATAL_FAILURE(pictureAndCheck(QStringLiteral("connection-settings"), languageName, appearance, language, true));
        // The window manager's close, as a person closes an ordinary window.
        const DesktopToolRun found = session->desktop().xdotool(
            { QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--name"), QLatin1Char('^') + openSettings + QLatin1Char('$') });
        ASSERT_TRUE(found.succeeded()) << found.description.toStdString();
        const quint64 window = QString::fromLatin1(found.standardOutput).split(QLatin1Char('\n'), Qt::SkipEmptyParts).value(0).toULongLong();
        ASSERT_NE(window, 0u) << found.standardOutput.toStdString();
        const DesktopToolRun activated = session->desktop().activateWindow(window);
        ASSERT_TRUE(activated.succeeded()) << activated.description.toStdString();
        ASSERT_GE(session->pressKey(QStringLiteral("alt+F4")), 0);
        ASSERT_TRUE(waitUntil([&] { return !windowShown(); }, "the connection settings window closed"))
            << session->venkal().output().right(4000).toStdString();
        // The recovery cancelled, the preview comes back waiting, as it was.
        EXPECT_TRUE(waitUntil([&] { return session->windowWithRoleShown(kGalleryPreviewPanelRole); }, "the preview back after the close"))
            << session->venkal().output().right(4000).toStdString();
        EXPECT_TRUE(session->criticalLines().isEmpty()) << session->criticalLines().join('\n').toStdString();
        endSession();
    }

    // Whether all but a few stray pixels of `picture` are the colour of its middle: what an
    // unpainted window shows, never a panel with its words and edges.
    static bool showsOneColour(const QImage& picture)
    {
        if (picture.isNull())
            return true;
        const QImage pixels = picture.convertToFormat(QImage::Format_RGB32);
        const QRgb middle = pixels.pixel(pixels.width() / 2, pixels.height() / 2);
        qint64 others = 0;
        for (int y = 0; y < pixels.height(); ++y) {
            const auto* line = reinterpret_cast<const QRgb*>(pixels.constScanLine(y));
            for (int x = 0; x < pixels.width(); ++x)
                others += line[x] != middle;
        }
        return others * 1000 < qint64(pixels.width()) * pixels.height();
    }

    // What the whole screen shows now: a panel about to open is pictured once it covers this.
    std::optional<QImage> screenNow() { return session->windows().picture(session->windows().screen()); }

    // A floating panel, found by its window's role: pictured once the screen shows it painted
    // (its pixels no longer what `before` showed there, not of one colour throughout, and, for a
    // panel that holds `still`, the same in two reads running: a window just mapped shows what
    // was behind it, or black, until its first paint), and its objects checked once the accessibility bus lists a top-level
    // object where it is. `withPopup`: with the popup menu it opened, pictured with it (the
    // toolkit keeps a popup off the bus: its texts are checked by the program's measure alone).
    void pictureAndCheckPanel(const QByteArray& role, const QString& what, const QString& languageName, const QString& appearance,
        InterfaceLanguage language, const std::optional<QImage>& before, bool still, bool withPopup = false)
    {
        std::optional<QRect> frame;
        std::optional<QImage> shown;
        std::optional<QImage> previous;
        const bool painted = waitUntil(
            [&] {
                frame.reset();
                for (const DesktopWindows::Placement& window : session->windows().windowsWithRole(role)) {
                    if (window.viewable)
                        frame = window.frame;
                }
                if (!frame)
                    return false;
                QRect pictured = *frame;
                if (withPopup) {
                    const QList<DesktopWindows::Placement> popups = session->windows().popupMenus();
                    if (popups.isEmpty())
                        return false;
                    for (const DesktopWindows::Placement& popup : popups)
                        pictured = pictured.united(popup.frame);
                }
                const QRect visible = pictured.intersected(session->windows().screen());
                shown = session->windows().picture(visible);
                if (!shown)
                    return false;
                const bool differs = !before || before->copy(visible) != *shown;
                const bool settled = !still || (previous && *previous == *shown);
                previous = shown;
                // A window mapped before its first paint shows one colour (black where no
                // compositor runs), different from the screen before it and still: not a panel.
                // Each window's own rectangle is judged, the panel's and its popup's apart: the
                // screen between them is neither's, and made the two "not one colour".
                const auto ownPainted = [&](const QRect& own) {
                    const QRect part = own.intersected(visible).translated(-visible.topLeft());
                    return !part.isEmpty() && !showsOneColour(shown->copy(part));
                };
                bool eachPainted = ownPainted(*frame);
                if (withPopup) {
                    for (const DesktopWindows::Placement& popup : session->windows().popupMenus())
                        eachPainted = eachPainted && ownPainted(popup.frame);
                }
                return differs && settled && eachPainted;
            },
            (what + QStringLiteral(" painted")).toStdString());
        ASSERT_TRUE(frame) << role.toStdString() << " is not on the screen";
        const QString picture = QStringLiteral("%1/%2-%3-%4.png").arg(m_out, what, languageName, appearance + m_pictureSuffix);
        if (!painted) {
            record(QStringLiteral("panel never painted"), what, QString::fromLatin1(role));
            // As the screen showed it, for a person to see what was judged unpainted.
            if (shown)
                shown->save(picture, "PNG", kGalleryPictureQuality);
        } else if (shown && shown->save(picture, "PNG", kGalleryPictureQuality))
            ++m_pictures;
        else
            record(QStringLiteral("no picture"), what, picture);
        std::optional<AccessibleTree::Node> panel;
        const QRect busFrame = onBus(*frame);
        const bool listed = waitUntil(
            [&] {
                for (const AccessibleTree::Node& top : tree->children(*venkal)) {
                    const std::optional<QRect> extents = tree->extents(top);
                    // The panel's object may reach a little past the window's frame (a margin of
                    // its own); a window behind the panel that it overlaps is far larger.
                    const auto area = [](const QRect& rect) { return qint64(rect.width()) * rect.height(); };
                    if (extents && !extents->isEmpty() && (tree->states(top) & gallery_atspi::showingState)
                        && busFrame.intersects(*extents) && area(*extents) <= 2 * area(busFrame)) {
                        panel = top;
                        return true;
                    }
                }
                return false;
            },
            what.toStdString());
        if (!listed) {
            record(QStringLiteral("panel not on the accessibility bus"), what, QString::fromLatin1(role));
            return;
        }
        walk(*panel, busFrame, what, untranslatedEnglish(language), ownWordsOf(language));
        checkTextFit(what, language);
    }

    // The tray menu as the desktop's tray host reads it over D-Bus (the host draws it, not the
    // program): every entry named, translated and in this build's words; its entries are
    // written as text beside the pictures.
    void checkTrayMenu(const QString& languageName, const QString& appearance, InterfaceLanguage language)
    {
        ASSERT_TRUE(m_desk);
        ASSERT_TRUE(waitUntil([&] { return !m_desk->registeredItems().isEmpty(); }, "Venkal's tray item"));
        const QString item = m_desk->registeredItems().first();
        const int before = m_desk->layoutsRead();
        m_desk->readLayout(item);
        ASSERT_TRUE(waitUntil([&] { return m_desk->layoutsRead() > before; }, "the tray menu's layout"));
        ASSERT_TRUE(m_desk->lastLayout()) << m_desk->lastError().toStdString();
        const DbusMenuNode& menu = *m_desk->lastLayout();
        QFile listing(QStringLiteral("%1/tray-%2-%3.txt").arg(m_out, languageName, appearance + m_pictureSuffix));
        if (listing.open(QIODevice::WriteOnly))
            listing.write(menu.describe().join(u'\n').toUtf8() + '\n');
        const QHash<QString, QString> untranslated = untranslatedEnglish(language);
        const OwnWords ownWords = ownWordsOf(language);
        int entries = 0;
        QList<const DbusMenuNode*> queue { &menu };
        while (!queue.isEmpty()) {
            const DbusMenuNode* node = queue.takeFirst();
            for (const DbusMenuNode& child : node->children) {
                if (!child.isVisible() || child.isSeparator())
                    continue;
                ++entries;
                ++m_objectsRead;
                const QString shown = child.shownLabel().trimmed();
                const QString where = QStringLiteral("tray menu entry %1").arg(child.id);
                if (shown.isEmpty())
                    record(QStringLiteral("unnamed control"), where, QStringLiteral("a menu entry"));
                if (galleryForeignPlatformWords().match(shown).hasMatch())
                    record(QStringLiteral("another platform's word"), where, shown);
                if (const auto found = untranslated.constFind(shown); found != untranslated.constEnd())
                    record(QStringLiteral("untranslated text"), where, shown + QStringLiteral(" (the catalog: ") + found.value() + u')');
                for (const QString& latin : latinWordsBesideOwn(shown, ownWords))
                    record(QStringLiteral("English word in the language's text"), where, shown + QStringLiteral(": ") + latin);
                queue.append(&child);
            }
        }
        EXPECT_GT(entries, 0) << "the tray menu has no entries";
    }

    // The accessibility connection goes before the desktop whose bus it reaches.
    void endSession()
    {
        m_wheelSweeps.clear();
        venkal.reset();
        tree.reset();
        m_desk.reset();
        if (!m_deskConnection.isEmpty())
            QDBusConnection::disconnectFromBus(m_deskConnection);
        m_deskConnection.clear();
        session.reset();
    }

    DictationSession::Options optionsFor(const QString& languageName, const QString& appearance, bool firstRun)
    {
        DictationSession::Options options = e2eBuildSessionOptions();
        options.firstRun = firstRun;
        options.settings
            = QJsonObject { { QStringLiteral("interfaceLanguage"), languageName }, { QStringLiteral("appearanceMode"), appearance } };
        // The program's own measure of its texts (what does not fit), read after each picture.
        m_fitReport = m_fitFolder.filePath(QStringLiteral("text-fit-%1.tsv").arg(++m_fitSessions));
        m_fitSeen.clear();
        m_shownSeen.clear();
        m_cutSeen.clear();
        options.environment.insert(QStringLiteral("VENKAL_TEXT_FIT_REPORT"), m_fitReport);
        // Two snippets of the user's own, for the palette to list (a profile holds its own).
        if (qEnvironmentVariable("VENKAL_GALLERY_PROFILE").isEmpty())
            options.commonTexts = { { QStringLiteral("Greeting"), QStringLiteral("Hello, and %1 for writing.").arg(kGalleryOutsideMarkup) },
                { QStringLiteral("Sign-off"), QStringLiteral("Best regards") } };
        // A scale factor of two on a screen twice as wide and high: the same room for the windows.
        if (const int scale = qEnvironmentVariableIntValue("VENKAL_GALLERY_SCALE"); scale > 1) {
            options.environment.insert(QStringLiteral("QT_SCALE_FACTOR"), QString::number(scale));
            options.screen = QSize(1920 * scale, 1080 * scale);
            m_pictureSuffix = QStringLiteral("-x%1").arg(scale);
            m_busScale = scale;
        }
        if (firstRun)
            return options;
        // A profile filled by using the program (scripts/demo-profile), when one is named.
        options.profile = qEnvironmentVariable("VENKAL_GALLERY_PROFILE");
        // The desktop's tray host, there before Venkal makes its tray icon.
        options.beforeVenkal = [this]() -> QString {
            // A name no earlier test of this process used: a named connection outlives the test
            // that made it, and the same name would hand back its closed bus.
            static int connections = 0;
            m_deskConnection = QStringLiteral("gallery-tray-%1").arg(++connections);
            m_desk = std::make_unique<StatusNotifierDesk>(QDBusConnection::connectToBus(session->desktop().dbusAddress(), m_deskConnection));
            return m_desk->start() ? QString() : m_desk->errorText();
        };
        return options;
    }

    QString summary() const
    {
        std::map<QString, int> kinds;
        for (const GalleryFinding& finding : m_findings)
            ++kinds[finding.kind];
        QStringList parts { QStringLiteral("%1 pictures").arg(m_pictures), QStringLiteral("%1 objects read").arg(m_objectsRead) };
        for (const auto& [kind, count] : kinds)
            parts << QStringLiteral("%1 %2").arg(count).arg(kind);
        if (kinds.empty())
            parts << QStringLiteral("no findings");
        parts << QStringLiteral("%1 window checks in %2 s").arg(m_checksAsked).arg(double(m_checkMilliseconds) / 1000.0, 0, 'f', 1);
        if (m_knownSeen > 0)
            parts << QStringLiteral("%1 known findings (tests/e2e/gallery_known_findings.tsv)").arg(m_knownSeen);
        return parts.join(QStringLiteral(", "));
    }

    // While this file stands the program keeps its input-cancelled notice on screen.
    QString inputCancelledHold() const { return m_holdFolder.filePath(QStringLiteral("input-cancelled")); }

    std::unique_ptr<QTemporaryDir> m_temporary;
    QTemporaryDir m_fitFolder;
    QTemporaryDir m_holdFolder;
    QString m_fitReport;
    int m_fitSessions = 0;
    QSet<QByteArray> m_fitSeen;
    // The window checks' lines already told this session, and the cut texts (window, object,
    // text) either measure told.
    QSet<QString> m_shownSeen;
    QSet<QString> m_cutSeen;
    int m_checksAsked = 0;
    qint64 m_checkMilliseconds = 0;
    QList<GalleryKnownFinding> m_known;
    int m_knownSeen = 0;
    std::unique_ptr<StatusNotifierDesk> m_desk;
    QString m_deskConnection;
    QString m_pictureSuffix;
    int m_busScale = 1;
    QString m_out;
    int m_pictures = 0;
    int m_objectsRead = 0;
    QList<GalleryFinding> m_findings;
};

TEST_F(GalleryEndToEnd, EveryPageAndTheOnboardingIsNamedTranslatedAndWithinItsWindow)
{
    const QStringList languages = galleryListFromEnvironment("VENKAL_GALLERY_LANGUAGES", { QStringLiteral("english"), QStringLiteral("japanese") });
    const QStringList appearances = galleryListFromEnvironment("VENKAL_GALLERY_APPEARANCES",
        { appearance_mode::storedName(TarvoAppearanceMode::light), appearance_mode::storedName(TarvoAppearanceMode::dark) });
    ASSERT_FALSE(VenkalLocalizationCatalog::shared().exactTexts().isEmpty()) << "the program's catalog is not in this build";
    for (const QString& languageName : languages) {
        const std::optional<InterfaceLanguage> language = fromRawValue<InterfaceLanguage>(languageName);
        ASSERT_TRUE(language) << "not an interface language: " << languageName.toStdString();
        for (const QString& appearance : appearances) {
            ASSERT_TRUE(appearance_mode::fromStoredName(appearance)) << "not an appearance: " << appearance.toStdString();
            SCOPED_TRACE((languageName + u' ' + appearance).toStdString());
            {
                // A first start: the onboarding over the main window.
                const QString started = start(optionsFor(languageName, appearance, true));
                ASSERT_TRUE(started.isEmpty()) << started.toStdString();
                ASSERT_TRUE(waitUntil(
                    [&] {
                        int shown = 0;
                        for (const AccessibleTree::Node& top : tree->children(*venkal))
                            shown += isGalleryWindow(tree->role(top)) && (tree->states(top) & gallery_atspi::showingState);
                        return shown >= 2;
                    },
                    "the onboarding beside the main window"));
                pictureAndCheck(QStringLiteral("onboarding"), languageName, appearance, *language);
                endSession();
            }
            DictationSession::Options options = optionsFor(languageName, appearance, false);
            // The desktop's task lists connected for the preview's question (CI's runs ask it here).
            options.remindersConnector = !everyPanel();
            options.environment.insert(QStringLiteral("VENKAL_TEST_HOLD_INPUT_CANCELLED_FILE"), inputCancelledHold());
            const QString started = start(options);
            ASSERT_TRUE(started.isEmpty()) << started.toStdString();
            ASSERT_TRUE(session->activateVenkalWindow().isEmpty());
            for (const TarvoPage page : tarvo_page::visiblePages(false, false)) {
                ASSERT_TRUE(openPage(page, *language)) << rawValue(page).toStdString();
                pictureAndCheck(rawValue(page), languageName, appearance, *language);
                ASSERT_NO_FATAL_FAILURE(checkPageBelowTheFold(page, languageName, appearance, *language));
            }
            ASSERT_NO_FATAL_FAILURE(pictureStudioMine(languageName, appearance, *language));
            ASSERT_NO_FATAL_FAILURE(pictureFloatingWindows(languageName, appearance, *language));
            ASSERT_NO_FATAL_FAILURE(pictureSheets(languageName, appearance, *language));
            ASSERT_NO_FATAL_FAILURE(picturePanelsInUse(languageName, appearance, *language));
            EXPECT_TRUE(session->criticalLines().isEmpty()) << session->criticalLines().join('\n').toStdString();
            endSession();
            ASSERT_NO_FATAL_FAILURE(picturePanelsOfTheirOwnProfile(languageName, appearance, *language));
        }
    }
    for (const GalleryKnownFinding& known : m_known) {
        if (!known.met)
            std::fprintf(stdout, "gallery: known finding not seen in this run: %s: %s: %s\n", qPrintable(known.kind), qPrintable(known.view),
                qPrintable(known.holds));
    }
    std::fprintf(stdout, "gallery: %s\n", qPrintable(summary()));
    EXPECT_GT(m_pictures, 0);
    EXPECT_TRUE(m_findings.isEmpty()) << summary().toStdString();
}

// The main window by the keyboard alone: on each page, Tab goes round every enabled control the
// page shows (its scrolled content too) and comes back where it started; Return on a sidebar
// entry opens its page; a sheet opened with Return closes with Escape and gives the focus back
// to the control that opened it.
class KeyboardEndToEnd : public GalleryEndToEnd {
protected:
    struct Shown {
        AccessibleTree::Node node;
        QString name;
        // The path of the top-level object (a window, a sheet, a panel, a menu) that holds it.
        QString window;
        // For a stop of a round of Tab: where it was, and its window, while it had the focus.
        std::optional<QRect> place;
        std::optional<QRect> windowPlace;
    };

    // The shown objects that take the keyboard, in the main window and its sheets or in the one
    // top-level object `within` names, and the one that has the focus, wherever it is.
    void readWindow(QList<Shown>* focusable, std::optional<Shown>* focused, const QString& within = {})
    {
        for (const AccessibleTree::Node& top : tree->children(*venkal)) {
            if (!(tree->states(top) & gallery_atspi::showingState))
                continue;
            // A panel or a menu reads with a role of its own: what has the focus is looked for
            // in every shown top-level object.
            const bool counted = within.isEmpty() ? isGalleryWindow(tree->role(top)) : top.path == within;
            if (!counted && !focused)
                continue;
            // Each object with whether an object around it reads as focused: a scroll area's
            // viewport (a plain filler) reads as focused with the area it belongs to (a text
            // box's page), and the area is what has the focus, as the toolkit's focus event says.
            // Inside a focused container a control of its own is what has it (the container
            // hands its focus on to it), the innermost as everywhere.
            constexpr quint32 fillerRole = 20;
            constexpr int walkLimit = 6000;
            // Breadth first, a level at a time: its states and children asked together, then the
            // roles and names of those it may list. The objects met, and their order, are those
            // of a walk of one object after another.
            QList<std::pair<AccessibleTree::Node, bool>> level { { top, false } };
            int visited = 0;
            while (!level.isEmpty() && visited < walkLimit) {
                if (level.size() > walkLimit - visited)
                    level.resize(walkLimit - visited);
                visited += int(level.size());
                QList<AccessibleTree::Node> nodes;
                for (const auto& each : level)
                    nodes.append(each.first);
                const QList<AccessibleTree::Reading> read = tree->read(nodes, AccessibleTree::ReadStates | AccessibleTree::ReadChildren);
                const auto shown = [&](qsizetype at) { return nodes.at(at).path == top.path || (read.at(at).states & gallery_atspi::showingState); };
                const auto mayCount = [&](qsizetype at) {
                    return focusable && counted && (read.at(at).states & gallery_atspi::focusableState)
                        && (read.at(at).states & gallery_atspi::enabledState);
                };
                QList<AccessibleTree::Node> candidates;
                QList<qsizetype> candidateAt(nodes.size(), -1);
                for (qsizetype at = 0; at < nodes.size(); ++at) {
                    if (shown(at) && (mayCount(at) || (focused && (read.at(at).states & gallery_atspi::focusedState)))) {
                        candidateAt[at] = candidates.size();
                        candidates.append(nodes.at(at));
                    }
                }
                const QList<AccessibleTree::Reading> named = tree->read(candidates, AccessibleTree::ReadRole | AccessibleTree::ReadName);
                QList<std::pair<AccessibleTree::Node, bool>> next;
                for (qsizetype at = 0; at < nodes.size(); ++at) {
                    if (!shown(at))
                        continue;
                    const quint64 states = read.at(at).states;
                    const AccessibleTree::Reading chosen = candidateAt.at(at) >= 0 ? named.at(candidateAt.at(at)) : AccessibleTree::Reading {};
                    const bool insideFocused = level.at(at).second;
                    const bool hasFocus = (states & gallery_atspi::focusedState) && !(insideFocused && chosen.role == fillerRole);
                    if (hasFocus && focused)
                        *focused = Shown { nodes.at(at), chosen.name, top.path };
                    if (mayCount(at) && isGalleryControl(chosen.role))
                        focusable->append({ nodes.at(at), chosen.name, top.path });
                    for (const AccessibleTree::Node& child : read.at(at).children)
                        next.append({ child, insideFocused || (states & gallery_atspi::focusedState) });
                }
                level = std::move(next);
            }
        }
    }

    std::optional<Shown> focusedObject()
    {
        std::optional<Shown> focused;
        readWindow(nullptr, &focused);
        return focused;
    }

    // Presses Tab until the focus comes back to where the walk began; the names of what it met.
    // Each control the focus leaves is pictured with the focus and again without it: the same
    // picture means the focus did not show on it (recorded as found at `where`).
    QList<Shown> tabRound(const QString& where, int limit = 120)
    {
        QList<Shown> met;
        std::optional<Shown> first;
        // The focus as last read: the walk that settled a stop is where the next Tab starts from.
        std::optional<Shown> settled = focusedObject();
        for (int step = 0; step < limit; ++step) {
            const std::optional<Shown> before = settled;
            // The ring is drawn around the control, a little outside it.
            std::optional<QRect> area = before ? tree->extents(before->node) : std::nullopt;
            if (area)
                area = area->adjusted(-4, -4, 4, 4);
            const std::optional<QImage> focused = area ? session->windows().picture(*area) : std::nullopt;
            session->pressKey(QStringLiteral("Tab"));
            std::optional<Shown> now;
            // The focus moves on the program's next turn.
            waitUntil([&] { return (now = focusedObject()) && (!before || now->node.path != before->node.path); }, "the focus to move");
            // Whether the program answered a walk of the bus since the focus moved.
            bool answeredSinceTheMove = false;
            if (focused && now && now->node.path != before->node.path) {
                // The program repainted the control it took the focus from before it answered
                // the bus about the focus: once more over the bus, and the screen shows it.
                settled = focusedObject();
                answeredSinceTheMove = true;
                if (isGalleryControl(tree->role(before->node)) && session->windows().picture(*area) == focused) {
                    record(QStringLiteral("focus not visible"), where, before->name);
                    // Beside the other pictures: what a person looks at to see the control.
                    focused->save(QStringLiteral("%1/focus-not-visible-%2.png").arg(m_out).arg(m_findings.size()), "PNG", kGalleryPictureQuality);
                }
            }
            if (!now)
                break;
            if (first && now->node.path == first->node.path)
                break;
            if (!first)
                first = now;
            // Where the stop is while it has the focus, once the program answered the bus after
            // the move (a list scrolls the control in on the turn after the focus came): the walk
            // before the picture was such an answer.
            if (!answeredSinceTheMove)
                settled = focusedObject();
            now->place = tree->extents(now->node);
            now->windowPlace = tree->extents(AccessibleTree::Node { now->node.bus, now->window });
            met.append(*now);
        }
        return met;
    }

    // Venkal's main window in front with the keyboard, as a keyboard user begins: the window
    // hands its first control the focus as it comes to the front, which shows no ring (nor does
    // it for a pointer user); one Tab makes the focus the keyboard's, whose ring the walk reads.
    void activateForTheKeyboard()
    {
        ASSERT_TRUE(session->activateVenkalWindow().isEmpty());
        std::optional<Shown> given;
        ASSERT_TRUE(waitUntil([&] { return (given = focusedObject()).has_value(); }, "the main window to have the keyboard"));
        session->pressKey(QStringLiteral("Tab"));
        ASSERT_TRUE(waitUntil(
            [&] {
                const std::optional<Shown> now = focusedObject();
                return now && now->node.path != given->node.path;
            },
            "the first Tab to move the focus"));
    }

    // Tabs to the control named `name` (at most one round); the control once it has the focus.
    std::optional<Shown> tabTo(const QString& name)
    {
        return tabToFirst([&name](const QString& shown) { return shown == name; });
    }

    // Tabs to the first control whose name `matches` (at most one round). Each walk of the
    // windows is read once: what the wait for the move found is where the next Tab starts from.
    std::optional<Shown> tabToFirst(const std::function<bool(const QString&)>& matches)
    {
        std::optional<Shown> now = focusedObject();
        for (int step = 0; step < 120; ++step) {
            if (now && matches(now->name))
                return now;
            const std::optional<Shown> before = now;
            session->pressKey(QStringLiteral("Tab"));
            waitUntil([&] { return (now = focusedObject()) && (!before || now->node.path != before->node.path); }, "the focus to move");
        }
        return std::nullopt;
    }

    // The paths of the program's top-level objects that show.
    QSet<QString> shownTops()
    {
        QSet<QString> shown;
        for (const AccessibleTree::Node& top : tree->children(*venkal)) {
            if (tree->states(top) & gallery_atspi::showingState)
                shown.insert(top.path);
        }
        return shown;
    }

    // Every control that takes the keyboard in `window` (every window of the main window when
    // empty) met by one round of Tab, or recorded as found at `where`; the focus never leaves
    // `window` meanwhile, nor, when `inside` names the paths of what opened within `window` (a
    // popover over its page), leaves those.
    void expectTabReachesAll(const QString& where, const QString& window, const QSet<QString>& inside = {})
    {
        QList<Shown> focusable;
        readWindow(&focusable, nullptr, window);
        if (!inside.isEmpty())
            focusable.removeIf([&](const Shown& control) { return !inside.contains(control.node.path); });
        const QList<Shown> met = tabRound(where);
        QStringList stops;
        QSet<QString> reached;
        for (const Shown& stop : met) {
            reached.insert(stop.node.path);
            // A stop without a name is told by its role: what a screen reader meets there, and a
            // finding (a container that shows nothing took the focus, or a control lacks a name).
            const QString unnamed = QStringLiteral("(role %1, unnamed)").arg(tree->role(stop.node));
            stops << (stop.name.isEmpty() ? unnamed : stop.name);
            if (stop.name.isEmpty()) {
                // Where it is on the screen, to find it in the pictures.
                const std::optional<QRect> at = tree->extents(stop.node);
                record(QStringLiteral("unnamed Tab stop"), where,
                    at ? unnamed + QStringLiteral(" at %1,%2 %3x%4").arg(at->x()).arg(at->y()).arg(at->width()).arg(at->height()) : unnamed);
            }
            if ((!window.isEmpty() && stop.window != window) || (!inside.isEmpty() && !inside.contains(stop.node.path)))
                record(QStringLiteral("Tab left what is open"), where, stop.name);
            // A stop the person cannot see: Tab must bring a control into view before it stops
            // there (a list scrolled past it, a row laid out again under it), or pass it by.
            const std::optional<QRect>& at = stop.place;
            const std::optional<QRect>& frame = stop.windowPlace;
            if (at && frame && !at->isEmpty() && !frame->contains(*at)) {
                record(QStringLiteral("Tab stop outside its window"), where,
                    QStringLiteral("%1 at %2,%3 %4x%5 (the window %6,%7 %8x%9)")
                        .arg(stop.name.isEmpty() ? QStringLiteral("(unnamed)") : stop.name)
                        .arg(at->x()).arg(at->y()).arg(at->width()).arg(at->height())
                        .arg(frame->x()).arg(frame->y()).arg(frame->width()).arg(frame->height()));
            }
        }
        std::fprintf(stdout, "keyboard: %s: %lld controls take the keyboard, Tab met %lld: %s\n", qPrintable(where),
            qint64(focusable.size()), qint64(met.size()), qPrintable(stops.join(QStringLiteral(" | "))));
        std::fflush(stdout);
        if (focusable.isEmpty())
            record(QStringLiteral("nothing takes the keyboard"), where, window);
        for (const Shown& control : focusable) {
            if (!reached.contains(control.node.path))
                record(QStringLiteral("not reached by Tab"), where, control.name);
        }
    }

    // Presses `key` on what has the focus and waits for a top-level object to open with the
    // focus in it; its path, or none (recorded as found at `where`).
    std::optional<QString> openWith(const QString& where, const QString& key)
    {
        const QSet<QString> before = shownTops();
        session->pressKey(key);
        std::optional<QString> opened;
        if (waitUntil(
                [&] {
                    const std::optional<Shown> now = focusedObject();
                    if (now && !before.contains(now->window))
                        opened = now->window;
                    return opened.has_value();
                },
                (where + QStringLiteral(" to open with the focus in it")).toStdString()))
            return opened;
        // Something else may have opened, without the focus.
        for (const QString& top : shownTops()) {
            if (!before.contains(top))
                opened = top;
        }
        record(opened ? QStringLiteral("opened without the focus") : QStringLiteral("did not open from the keyboard"), where,
            key + QStringLiteral(" (shown: ") + describeTops() + u')');
        return opened;
    }

    // The shown top-level objects by role and name, and what has the focus: what a finding
    // about opening and closing names.
    QString describeTops()
    {
        const std::optional<Shown> now = focusedObject();
        return shownTopLevels() + QStringLiteral("; the focus on ") + (now ? u'"' + now->name + u'"' : QStringLiteral("nothing"));
    }

    // Escape closes the innermost thing: `opened` goes, whatever showed beside it stays, and the
    // focus is back on `opener` (the same control; a page that rebuilt while it was open holds
    // it under a new path, by the same name).
    void expectEscapeCloses(const QString& where, const QString& opened, const Shown& opener)
    {
        QSet<QString> others = shownTops();
        others.remove(opened);
        session->pressKey(QStringLiteral("Escape"));
        if (!waitUntil([&] { return !shownTops().contains(opened); }, (where + QStringLiteral(" closed by Escape")).toStdString())) {
            record(QStringLiteral("Escape did not close it"), where, describeTops());
            return;
        }
        for (const QString& other : others) {
            if (!shownTops().contains(other))
                record(QStringLiteral("Escape closed more than the innermost"), where, other);
        }
        expectFocusBackOn(where, opener);
    }

    // The focus is back on `opener` (the same control; a page that rebuilt while what it opened
    // was open holds it under a new path, by the same name), or that is recorded at `where`.
    void expectFocusBackOn(const QString& where, const Shown& opener)
    {
        std::optional<Shown> now;
        if (!waitUntil([&] {
                now = focusedObject();
                return now && (now->node.path == opener.node.path || (now->name == opener.name && !opener.name.isEmpty()));
            }, (where + QStringLiteral(": the focus back on ") + opener.name).toStdString()))
            record(QStringLiteral("focus not back where it came from"), where,
                opener.name + QStringLiteral(" (it is on ") + (now ? now->name : QStringLiteral("nothing")) + u')');
    }

    // The first shown control in `window` whose role is `role`.
    std::optional<Shown> firstWithRole(const QString& window, quint32 role)
    {
        QList<Shown> focusable;
        readWindow(&focusable, nullptr, window);
        for (const Shown& control : focusable) {
            if (tree->role(control.node) == role)
                return control;
        }
        return std::nullopt;
    }

    // Tabs to the control named `openerName`, whose opening is walked at `where` (`how` says
    // where it opens, in the printed line): the control with the focus, or none, recorded.
    std::optional<Shown> reachOpener(const QString& where, const QString& openerName, const char* how)
    {
        std::fprintf(stdout, "keyboard: %s: from \"%s\"%s\n", qPrintable(where), qPrintable(openerName), how);
        std::fflush(stdout);
        std::optional<Shown> opener = tabTo(openerName);
        if (!opener)
            record(QStringLiteral("not reached by Tab"), where, openerName);
        return opener;
    }

    // From the control named `openerName` (reached by Tab), what it opens with `key` is walked by
    // Tab; a combo box inside opens its list with Space, and Escape closes the list before what
    // holds it; then Escape closes what opened, and the focus is back on the opener.
    void walkOpenedFrom(const QString& where, const QString& openerName, const QString& key = QStringLiteral("Return"))
    {
        SCOPED_TRACE(where.toStdString());
        const std::optional<Shown> opener = reachOpener(where, openerName, "");
        if (!opener)
            return;
        const std::optional<QString> opened = openWith(where, key);
        if (!opened)
            return;
        expectTabReachesAll(where, *opened);
        if (const std::optional<Shown> combo = firstWithRole(*opened, gallery_atspi::comboBox)) {
            if (const std::optional<Shown> at = tabTo(combo->name))
                expectPopupClosesFirst(where + QStringLiteral("'s ") + combo->name, *opened, *at);
        }
        expectEscapeCloses(where, *opened, *opener);
    }

    // Space on `control` opens its list or menu: a popup of its own, which the toolkit lists on
    // the accessibility bus under no window, so it is seen on the screen (a menu, which leaves
    // the focus where it was and takes the keys) or by the focus leaving the control for it (the
    // kit's own menu rows). Escape closes the popup alone: `window` still shows, the popup is
    // gone, and the control has the focus. `whileOpen`, when given, runs once the popup shows.
    void expectPopupClosesFirst(
        const QString& where, const QString& window, const Shown& control, const std::function<void()>& whileOpen = {})
    {
        session->pressKey(QStringLiteral("space"));
        if (!waitUntil([&] {
                const std::optional<Shown> now = focusedObject();
                return session->windows().popupMenuShown() || !now || now->node.path != control.node.path;
            }, (where + QStringLiteral(" to open")).toStdString())) {
            record(QStringLiteral("did not open from the keyboard"), where, QStringLiteral("space"));
            return;
        }
        if (whileOpen)
            whileOpen();
        session->pressKey(QStringLiteral("Escape"));
        std::optional<Shown> now;
        if (!waitUntil([&] {
                now = focusedObject();
                return !session->windows().popupMenuShown() && now && now->node.path == control.node.path;
            }, (where + QStringLiteral(": the popup closed and the focus back on it")).toStdString()))
            record(QStringLiteral("focus not back where it came from"), where,
                control.name + QStringLiteral(" (it is on ") + (now ? now->name : QStringLiteral("nothing")) + u')');
        if (!shownTops().contains(window))
            record(QStringLiteral("Escape closed more than the innermost"), where, window);
    }

    // Escape closes the panel `opened` and, when `keyboardBack` asks, the keyboard is back in the
    // target's window, which had it before the panel opened.
    void expectEscapeGivesTheTargetBack(const QString& where, const QString& opened, bool keyboardBack)
    {
        session->pressKey(QStringLiteral("Escape"));
        if (!waitUntil([&] { return !shownTops().contains(opened); }, (where + QStringLiteral(" closed by Escape")).toStdString())) {
            record(QStringLiteral("Escape did not close it"), where, opened);
            return;
        }
        if (keyboardBack && !waitUntil([&] { return session->windows().isWithin(session->windows().inputFocus(), session->target().windowId()); },
                (where + QStringLiteral(": the keyboard back in the target")).toStdString()))
            record(QStringLiteral("focus not back where it came from"), where,
                QStringLiteral("the target's field (the keyboard is in \"%1\")")
                    .arg(QString::fromUtf8(session->desktop().xdotool({ QStringLiteral("getwindowfocus"), QStringLiteral("getwindowname") }).standardOutput).trimmed()));
    }

    // Each shown object of the top-level object `window` by its path, with its parent's path
    // (none for the window): what opens inside a window, such as a popover over its page, is
    // told by the objects it brings, which the top-level objects do not show.
    QHash<QString, QString> shownParentsIn(const QString& window)
    {
        QHash<QString, QString> parents;
        for (const AccessibleTree::Node& top : tree->children(*venkal)) {
            if (top.path != window)
                continue;
            parents.insert(top.path, QString());
            // Breadth first, a level at a time: its children asked together, then their states.
            constexpr int walkLimit = 6000;
            QList<AccessibleTree::Node> level { top };
            int visited = 0;
            while (!level.isEmpty() && visited < walkLimit) {
                if (level.size() > walkLimit - visited)
                    level.resize(walkLimit - visited);
                visited += int(level.size());
                const QList<AccessibleTree::Reading> read = tree->read(level, AccessibleTree::ReadChildren);
                QList<AccessibleTree::Node> children;
                QList<QString> parentOf;
                for (qsizetype at = 0; at < level.size(); ++at) {
                    for (const AccessibleTree::Node& child : read.at(at).children) {
                        children.append(child);
                        parentOf.append(level.at(at).path);
                    }
                }
                const QList<AccessibleTree::Reading> states = tree->read(children, AccessibleTree::ReadStates);
                QList<AccessibleTree::Node> next;
                for (qsizetype at = 0; at < children.size(); ++at) {
                    if (!(states.at(at).states & gallery_atspi::showingState))
                        continue;
                    parents.insert(children.at(at).path, parentOf.at(at));
                    next.append(children.at(at));
                }
                level = std::move(next);
            }
        }
        return parents;
    }

    // The paths under `holder` (itself too) in a reading of shownParentsIn.
    static QSet<QString> pathsUnder(const QString& holder, const QHash<QString, QString>& parents)
    {
        QSet<QString> under;
        for (auto each = parents.cbegin(); each != parents.cend(); ++each) {
            for (QString step = each.key(); !step.isEmpty(); step = parents.value(step)) {
                if (step == holder) {
                    under.insert(each.key());
                    break;
                }
            }
        }
        return under;
    }

    // Presses `key` on what has the focus in `window` and waits for something to open inside the
    // window with the focus in it: the outermost object new to the window around the focused one.
    // Its path, or none when nothing new took the focus (recorded as found at `where`, with what
    // opened if something did).
    std::optional<QString> openInsideWith(const QString& where, const QString& window, const QString& key)
    {
        const QHash<QString, QString> before = shownParentsIn(window);
        session->pressKey(key);
        std::optional<QString> opened;
        const auto outermostNew = [&](QString step, const QHash<QString, QString>& now) {
            while (now.contains(now.value(step)) && !before.contains(now.value(step)))
                step = now.value(step);
            return step;
        };
        if (waitUntil(
                [&] {
                    const std::optional<Shown> focused = focusedObject();
                    if (!focused || focused->window != window || before.contains(focused->node.path))
                        return false;
                    const QHash<QString, QString> now = shownParentsIn(window);
                    if (!now.contains(focused->node.path))
                        return false;
                    opened = outermostNew(focused->node.path, now);
                    return true;
                },
                (where + QStringLiteral(" to open with the focus in it")).toStdString()))
            return opened;
        // Something may have opened without the focus: the largest of the new objects.
        const QHash<QString, QString> now = shownParentsIn(window);
        qint64 largest = 0;
        for (auto each = now.cbegin(); each != now.cend(); ++each) {
            if (before.contains(each.key()) || !before.contains(each.value()))
                continue;
            const std::optional<QRect> at = tree->extents({ venkal->bus, each.key() });
            if (at && qint64(at->width()) * at->height() > largest) {
                largest = qint64(at->width()) * at->height();
                opened = each.key();
            }
        }
        record(opened ? QStringLiteral("opened without the focus") : QStringLiteral("did not open from the keyboard"), where,
            key + QStringLiteral(" (the focus on ") + (focusedObject() ? focusedObject()->name : QStringLiteral("nothing")) + u')');
        return opened;
    }

    // From the control named `openerName` (reached by Tab), what it opens with `key` inside its
    // own window is walked by Tab, which never leaves it; Escape closes it alone, and the focus is
    // back on the opener.
    void walkOpenedInsideFrom(const QString& where, const QString& openerName, const QString& key = QStringLiteral("Return"))
    {
        SCOPED_TRACE(where.toStdString());
        const std::optional<Shown> opener = reachOpener(where, openerName, ", inside its window");
        if (!opener)
            return;
        const std::optional<QString> opened = openInsideWith(where, opener->window, key);
        if (!opened)
            return;
        expectTabReachesAll(where, opener->window, pathsUnder(*opened, shownParentsIn(opener->window)));
        const QSet<QString> tops = shownTops();
        session->pressKey(QStringLiteral("Escape"));
        if (!waitUntil([&] { return !shownParentsIn(opener->window).contains(*opened); }, (where + QStringLiteral(" closed by Escape")).toStdString())) {
            record(QStringLiteral("Escape did not close it"), where, describeTops());
            return;
        }
        if (shownTops() != tops)
            record(QStringLiteral("Escape closed more than the innermost"), where, describeTops());
        expectFocusBackOn(where, *opener);
    }

    // `words` spoken on the voice command's shortcut from the target's field, answered with the
    // test backend's `plan`: the preview panel that opens with the keyboard, its path in `panel`.
    void speakPreviewOverTheTarget(const QJsonObject& plan, const QString& words, std::optional<QString>& panel)
    {
        ASSERT_TRUE(session->setCreatedPreview(plan));
        const SpokenClip command = SpokenClip::make(words, session->logDirectory());
        ASSERT_TRUE(command.error.isEmpty()) << command.error.toStdString();
        const QSet<QString> before = shownTops();
        const QString spoken = session->focusTarget(QStringLiteral("singleLine")) + session->speakVoiceCommand(command);
        ASSERT_TRUE(spoken.isEmpty()) << spoken.toStdString();
        ASSERT_TRUE(waitUntil(
            [&] {
                const std::optional<Shown> now = focusedObject();
                if (now && !before.contains(now->window) && session->windowWithRoleFocused(kGalleryPreviewPanelRole))
                    panel = now->window;
                return panel.has_value();
            },
            "the preview with the keyboard"))
            << describeTops().toStdString();
    }

    // Opens `page` from its sidebar entry by Tab and Return.
    // The program in English and light with the main window in front for the keyboard, its
    // Discover listing the official items of the test backend's studio catalog.
    void startWithTheStudioCatalog()
    {
        DictationSession::Options options = optionsFor(QStringLiteral("english"), appearance_mode::storedName(TarvoAppearanceMode::light), false);
        options.officialCatalog = QStringLiteral("studio");
        const QString started = start(options);
        ASSERT_TRUE(started.isEmpty()) << started.toStdString();
        ASSERT_NO_FATAL_FAILURE(activateForTheKeyboard());
    }

    void openPageByKeys(TarvoPage page, InterfaceLanguage language)
    {
        const QString entry = TarvoSidebarRules::navLabel(page, language);
        ASSERT_TRUE(tabTo(entry)) << "Tab never reached the sidebar's " << entry.toStdString();
        session->pressKey(QStringLiteral("Return"));
        const QString title = tarvo_page::title(page, language);
        ASSERT_TRUE(waitUntil([&] { return pageTitleShown(entry, title, true); }, title.toStdString()));
    }
};

TEST_F(KeyboardEndToEnd, TabReachesEveryControlOfEachPageAndEscapeGivesTheFocusBack)
{
    const QString started = start(optionsFor(QStringLiteral("english"), appearance_mode::storedName(TarvoAppearanceMode::light), false));
    ASSERT_TRUE(started.isEmpty()) << started.toStdString();
    ASSERT_NO_FATAL_FAILURE(activateForTheKeyboard());
    const InterfaceLanguage language = InterfaceLanguage::english;
    for (const TarvoPage page : tarvo_page::visiblePages(false, false)) {
        SCOPED_TRACE(rawValue(page).toStdString());
        const QString entry = TarvoSidebarRules::navLabel(page, language);
        ASSERT_TRUE(tabTo(entry)) << "Tab never reached the sidebar's " << entry.toStdString();
        session->pressKey(QStringLiteral("Return"));
        const QString title = tarvo_page::title(page, language);
        ASSERT_TRUE(waitUntil([&] { return pageTitleShown(entry, title, true); }, title.toStdString()));
        QList<Shown> focusable;
        readWindow(&focusable, nullptr);
        const QList<Shown> met = tabRound(rawValue(page));
        QStringList others;
        for (const Shown& stop : met) {
            if (!isGalleryControl(tree->role(stop.node)))
                others << QStringLiteral("role %1 \"%2\"").arg(tree->role(stop.node)).arg(stop.name);
        }
        std::fprintf(stdout, "keyboard: %s: %lld controls take the keyboard, Tab met %lld objects in one round (no control: %s)\n",
            qPrintable(rawValue(page)), qint64(focusable.size()), qint64(met.size()), qPrintable(others.join(QStringLiteral(", "))));
        EXPECT_FALSE(focusable.isEmpty()) << "no control of the page takes the keyboard";
        QSet<QString> reached;
        for (const Shown& shown : met)
            reached.insert(shown.node.path);
        for (const Shown& control : focusable) {
            if (!reached.contains(control.node.path))
                record(QStringLiteral("not reached by Tab"), rawValue(page), control.name);
        }
    }

    // Home's history opens a sheet with Return; Escape closes it and the focus is back.
    const QString viewAll = HomeHistoryListModel::viewAllTitle(language);
    const QString home = TarvoSidebarRules::navLabel(TarvoPage::dashboard, language);
    ASSERT_TRUE(tabTo(home));
    session->pressKey(QStringLiteral("Return"));
    const std::optional<Shown> opener = tabTo(viewAll);
    ASSERT_TRUE(opener) << "Tab never reached Home's View all";
    const auto windowsShown = [&] {
        int shown = 0;
        for (const AccessibleTree::Node& top : tree->children(*venkal))
            shown += isGalleryWindow(tree->role(top)) && (tree->states(top) & gallery_atspi::showingState);
        return shown;
    };
    const int before = windowsShown();
    session->pressKey(QStringLiteral("Return"));
    ASSERT_TRUE(waitUntil([&] {
        const std::optional<Shown> now = focusedObject();
        return windowsShown() > before || (now && now->node.path != opener->node.path);
    }, "the history sheet"));
    session->pressKey(QStringLiteral("Escape"));
    EXPECT_TRUE(waitUntil([&] {
        const std::optional<Shown> now = focusedObject();
        return windowsShown() == before && now && now->node.path == opener->node.path;
    }, "the sheet closed and the focus back on View all"));

    std::fprintf(stdout, "keyboard: %lld findings\n", qint64(m_findings.size()));
    EXPECT_TRUE(m_findings.isEmpty()) << summary().toStdString();
}

// Discover's cards whose buttons are made again once the page shows (here an item added from
// its card) are reached by Tab where they are drawn: from the category chips through the cards
// row by row, and Resources' "View all" below them after the last card.
TEST_F(KeyboardEndToEnd, DiscoverIsWalkedByTabInReadingOrderAfterACardIsMadeAgain)
{
    ASSERT_NO_FATAL_FAILURE(startWithTheStudioCatalog());
    const InterfaceLanguage language = InterfaceLanguage::english;
    ASSERT_NO_FATAL_FAILURE(openPageByKeys(TarvoPage::agents, language));
    // A card's buttons are named with their item: "Add Grammar Check", "Edit Grammar Check".
    const auto isCardControl = [](const QString& name) {
        return name.startsWith(QStringLiteral("Add ")) || name.startsWith(QStringLiteral("Edit "));
    };
    const QString added = QStringLiteral("Added");
    ASSERT_TRUE(tabToFirst([](const QString& name) { return name.startsWith(QStringLiteral("Add ")); }))
        << "Tab never reached a card's Add";
    session->pressKey(QStringLiteral("Return"));
    ASSERT_TRUE(waitUntil([&] { return tree->firstNamed(*venkal, added).has_value(); }, "the item added from its card"));

    const QString chip = StudioDiscoverViewModel::categoryTitle(DiscoverCategory::all, language);
    ASSERT_TRUE(tabTo(chip)) << "Tab never reached the category chip " << chip.toStdString();
    const QList<Shown> met = tabRound(QStringLiteral("discover"));
    const QString viewAll = StudioAgentsPage::viewAllLabel(language);
    qsizetype last = -1;
    for (qsizetype index = 0; index < met.size(); ++index) {
        if (met.at(index).name == viewAll)
            last = index;
    }
    ASSERT_GE(last, 0) << "Tab never reached Resources' " << viewAll.toStdString();
    // Read at once, with the page where the round left it: the places compare.
    QStringList walked;
    std::optional<QRect> previous;
    int cards = 0;
    for (qsizetype index = 0; index < met.size(); ++index) {
        const Shown& stop = met.at(index);
        const std::optional<QRect> place = tree->extents(stop.node);
        walked << QStringLiteral("%1 (%2, %3)").arg(stop.name).arg(place ? place->y() : -1).arg(place ? place->x() : -1);
        const bool cardControl = isCardControl(stop.name);
        if (index > last) {
            EXPECT_FALSE(cardControl) << "a card's " << stop.name.toStdString() << " after Resources' " << viewAll.toStdString();
            continue;
        }
        cards += cardControl;
        ASSERT_TRUE(place) << stop.name.toStdString();
        // Down the page, and along a row of cards: a control above the one before it, or left
        // of it on the same row, was reached out of its place.
        if (previous) {
            EXPECT_TRUE(place->center().y() > previous->bottom() || (place->center().y() >= previous->top() && place->x() > previous->x()))
                << stop.name.toStdString() << " is reached after the control drawn after it";
        }
        previous = place;
    }
    EXPECT_GE(cards, 3) << "the round met few of the cards";
    std::fprintf(stdout, "keyboard: discover after an item was added: %s\n", qPrintable(walked.join(QStringLiteral(" | "))));
}

// Whether the whole keyboard walk runs (VENKAL_KEYBOARD_WALK=all, which `scripts/gallery
// --keyboard` sets), or the part every CI run can afford.
bool keyboardWalksEverything()
{
    return qEnvironmentVariable("VENKAL_KEYBOARD_WALK") == QLatin1String("all");
}

// Every sheet of the main window from the control that opens it, by the keyboard alone: Return
// on the control, one round of Tab inside meets every control there, a pull-down's menu closes
// with Escape before the sheet does, Escape closes the sheet and the focus is back on the control.
// CI walks the sheets of the Studio and Home's snippets; the whole walk adds Home's AI Dictation
// editor and setup sheet, the profile, and the Settings page's menus.
TEST_F(KeyboardEndToEnd, EverySheetOpensFromTheKeyboardIsWalkedByTabAndEscapeGivesTheFocusBack)
{
    ASSERT_NO_FATAL_FAILURE(startWithTheStudioCatalog());
    const InterfaceLanguage language = InterfaceLanguage::english;
    HomeDashboardView home;
    home.language = language;

    const bool everything = keyboardWalksEverything();
    ASSERT_NO_FATAL_FAILURE(openPageByKeys(TarvoPage::dashboard, language));
    ASSERT_NO_FATAL_FAILURE(walkOpenedFrom(QStringLiteral("snippets manager"), home.text(HomeDashboardCopy::manageAllAction)));
    if (everything) {
        ASSERT_NO_FATAL_FAILURE(walkOpenedFrom(QStringLiteral("AI Dictation's editor"), home.editAccessibleName(home.inputTitle())));
        // The tutorial card's button opens the setup sheet.
        ASSERT_NO_FATAL_FAILURE(walkOpenedFrom(QStringLiteral("setup sheet"), QStringLiteral("Open the tutorial")));
    }

    ASSERT_NO_FATAL_FAILURE(openPageByKeys(TarvoPage::agents, language));
    ASSERT_NO_FATAL_FAILURE(walkOpenedFrom(QStringLiteral("personal dictionary"), QStringLiteral("View all")));
    ASSERT_NO_FATAL_FAILURE(walkOpenedFrom(QStringLiteral("App Connections"),
        StudioCopy::text(StudioCopy::Key::manage, language) + QStringLiteral(", ") + StudioCopy::text(StudioCopy::Key::appConnections, language)));
    if (everything) {
        ASSERT_NO_FATAL_FAILURE(walkOpenedFrom(QStringLiteral("profile"),
            StudioCopy::text(StudioCopy::Key::edit, language) + QStringLiteral(", ") + StudioCopy::text(StudioCopy::Key::myProfile, language)));
    }
    // Discover's first item: its Edit, named with the item, opens the item's sheet.
    ASSERT_NO_FATAL_FAILURE(
        walkOpenedFrom(QStringLiteral("Discover's item"), studio_parts::editItemLabel(QStringLiteral("Writing check"), language)));
    // Mine, from its tab: a new assistant's editor.
    ASSERT_TRUE(tabTo(QStringLiteral("Mine")));
    session->pressKey(QStringLiteral("Return"));
    ASSERT_TRUE(waitUntil([&] { return tree->firstNamed(*venkal, QStringLiteral("Create agent")).has_value(); }, "Mine's Create agent"));
    ASSERT_NO_FATAL_FAILURE(walkOpenedFrom(QStringLiteral("new assistant's editor"), QStringLiteral("Create agent")));

    // Settings' account popover opens over the page inside the main window, from the profile
    // card's button.
    ASSERT_NO_FATAL_FAILURE(openPageByKeys(TarvoPage::input, language));
    ASSERT_NO_FATAL_FAILURE(walkOpenedInsideFrom(QStringLiteral("account popover"), SettingsAccountModel::accountLabel(language)));

    if (everything) {
        // Settings: one round of Tab, and each pull-down met on the way opens its menu with Space
        // and closes it with Escape, the page staying.
        ASSERT_NO_FATAL_FAILURE(openPageByKeys(TarvoPage::input, language));
        std::optional<Shown> first;
        int menus = 0;
        // Where the next Tab starts from: what the last wait for the focus read.
        std::optional<Shown> last = focusedObject();
        for (int step = 0; step < 120; ++step) {
            const std::optional<Shown> before = last;
            session->pressKey(QStringLiteral("Tab"));
            std::optional<Shown> now;
            waitUntil([&] { return (now = focusedObject()) && (!before || now->node.path != before->node.path); }, "the focus to move");
            if (!now || (first && now->node.path == first->node.path))
                break;
            if (!first)
                first = now;
            last = now;
            if (tree->role(now->node) == gallery_atspi::comboBox) {
                ++menus;
                expectPopupClosesFirst(QStringLiteral("Settings' ") + now->name, now->window, *now);
                last = focusedObject();
            }
        }
        std::fprintf(stdout, "keyboard: Settings: %d pull-downs opened and closed\n", menus);
        EXPECT_GT(menus, 0) << "no pull-down on the Settings page";
    }

    std::fprintf(stdout, "keyboard: %lld findings\n", qint64(m_findings.size()));
    EXPECT_TRUE(m_findings.isEmpty()) << summary().toStdString();
}

// The floating panels that take the keyboard, opened over the target application by their
// shortcuts: one round of Tab inside meets every control there, Escape closes the panel and
// the keyboard is back in the target's window, which had it before the panel opened. Then the
// About page's reset alert, over the main window.
TEST_F(KeyboardEndToEnd, EachPanelThatTakesTheKeyboardIsWalkedByTabAndEscapeGivesTheFieldBack)
{
    DictationSession::Options options = optionsFor(QStringLiteral("english"), appearance_mode::storedName(TarvoAppearanceMode::light), false);
    // The About page's onboarding reset, which asks first, is a row of the internal test build.
    options.environment.insert(QStringLiteral("VENKAL_INTERNAL_TEST_MODE"), QStringLiteral("1"));
    options.environment.insert(QStringLiteral("VENKAL_INTERNAL_TEST_UI_VISIBLE"), QStringLiteral("1"));
    // A vault and Notes: the note's app pill offers the one the note is not planned into. A
    // task list: the reminder the question is about is planned into it.
    options.vaultConnector = true;
    options.notesConnector = true;
    options.remindersConnector = true;
    const QString started = start(options);
    ASSERT_TRUE(started.isEmpty()) << started.toStdString();
    // The main window on screen first, as a person has it, then the target in front of it. The
    // window asks for the keyboard itself as it maps, once the program's event loop runs: had
    // the target been brought forward before that ask, the window would take the keyboard from
    // it again. Its own focus seen over the bus says the ask is behind.
    ASSERT_TRUE(session->activateVenkalWindow().isEmpty());
    ASSERT_TRUE(waitUntil([&] { return focusedObject().has_value(); }, "the main window to have the keyboard"));

    // The Smart Actions panel over no selection: it takes the keyboard for what is typed into it.
    {
        const QString where = QStringLiteral("Smart Actions");
        ASSERT_TRUE(session->focusTarget(QStringLiteral("singleLine")).isEmpty());
        ASSERT_TRUE(session->windows().isWithin(session->windows().inputFocus(), session->target().windowId()))
            << "the keyboard left the target before the shortcut";
        const std::optional<QString> panel = openWith(where, QStringLiteral("Super_L+Shift_L"));
        ASSERT_TRUE(panel) << summary().toStdString();
        EXPECT_TRUE(session->windowWithRoleFocused("venkal-smart-actions-hud"));
        expectTabReachesAll(where, *panel);
        ASSERT_NO_FATAL_FAILURE(expectEscapeGivesTheTargetBack(where, *panel, true));
    }

    // The voice command's preview of one note into the session's vault, spoken over the target:
    // it takes the keyboard for its create button; one round of Tab meets its controls. The
    // note's app pill offers the session's Notes beside the vault: Space opens its menu, Down
    // moves its keyboard row (which the menu marks for the eye alone: the menu's picture
    // changes), Escape closes the menu alone with the focus back on the pill and the note still
    // into the vault. Escape closes the panel and the keyboard is back in the target.
    {
        const QString where = QStringLiteral("voice command's preview");
        std::optional<QString> panel;
        ASSERT_NO_FATAL_FAILURE(speakPreviewOverTheTarget(
            QJsonObject { { QStringLiteral("vault_notes"), QJsonArray { QStringLiteral("Shopping list") } } },
            QStringLiteral("note the shopping list"), panel));
        expectTabReachesAll(where, *panel);
        const QString pillName = QStringLiteral("Choose app");
        ASSERT_NO_FATAL_FAILURE(tabUntilFocused([&](const QString& name, const QString&) { return name == pillName; }, "the note's app"));
        const std::optional<Shown> pill = focusedObject();
        ASSERT_TRUE(pill && pill->name == pillName) << describeTops().toStdString();
        const QString chosenApp = tree->description(pill->node);
        const QString menuWhere = where + QStringLiteral("'s app menu");
        expectPopupClosesFirst(menuWhere, *panel, *pill, [&] {
            // The menu's rows: the one the session's Notes connector adds.
            std::optional<QRect> menu;
            if (!waitUntil([&] {
                    if (const std::optional<AccessibleTree::Node> row = tree->firstNamed(*venkal, QStringLiteral("Notes")))
                        menu = tree->extents(*row);
                    return menu.has_value();
                }, "the app menu to offer Notes")) {
                record(QStringLiteral("menu without the session's apps"), menuWhere, QStringLiteral("Notes"));
                return;
            }
            // The rows' column, from the first row (above Notes) to Notes.
            const QRect rows = menu->adjusted(0, -menu->height() - 8, 0, 0);
            // Once it is drawn whole: a menu still fading in changes with no key.
            std::optional<QImage> before;
            waitUntil([&] {
                const std::optional<QImage> now = session->windows().picture(rows);
                const bool same = now && before && *now == *before;
                before = now;
                return same;
            }, "the app menu holding still");
            session->pressKey(QStringLiteral("Down"));
            if (!before || !waitUntil([&] { return session->windows().picture(rows) != before; }, "Down to move the menu's row"))
                record(QStringLiteral("Down did not move in the menu"), menuWhere, QStringLiteral("Notes"));
        });
        EXPECT_EQ(tree->description(pill->node), chosenApp) << "Escape chose the row Down moved to";
        ASSERT_NO_FATAL_FAILURE(expectEscapeGivesTheTargetBack(where, *panel, true));
    }

    // A preview longer than the panel, in the whole walk: one round of Tab goes down its cards
    // and on to the request's words under them, each stop where the panel shows it.
    if (keyboardWalksEverything()) {
        const QString where = QStringLiteral("voice command's long preview");
        QJsonArray notes;
        for (int index = 1; index <= 12; ++index)
            notes.append(QStringLiteral("Note number %1").arg(index));
        std::optional<QString> panel;
        ASSERT_NO_FATAL_FAILURE(speakPreviewOverTheTarget(
            QJsonObject { { QStringLiteral("vault_notes"), notes } }, QStringLiteral("note the shopping list"), panel));
        expectTabReachesAll(where, *panel);
        ASSERT_NO_FATAL_FAILURE(expectEscapeGivesTheTargetBack(where, *panel, true));
    }

    // The voice command's question: a reminder said for three o'clock without its day, the day
    // asked by the panel with a menu. One round of Tab meets its controls; Space on the day's
    // menu opens it, Escape closes the menu alone with the focus back on it, and Escape again
    // closes the panel with the keyboard back in the target.
    {
        const QString where = QStringLiteral("voice command's question");
        std::optional<QString> panel;
        ASSERT_NO_FATAL_FAILURE(speakPreviewOverTheTarget(galleryDayOpenReminderPlan(), galleryDayOpenReminderWords(), panel));
        const QString chooseDay = VoiceCommandPreviewCopy::text(VoiceCommandPreviewCopy::Key::chooseDate, InterfaceLanguage::english);
        ASSERT_TRUE(waitUntil([&] { return tree->firstNamed(*venkal, chooseDay).has_value(); }, "the day's menu"));
        expectTabReachesAll(where, *panel);
        ASSERT_NO_FATAL_FAILURE(tabUntilFocused([&](const QString& name, const QString&) { return name == chooseDay; }, "the day's menu"));
        const std::optional<Shown> dayMenu = focusedObject();
        ASSERT_TRUE(dayMenu && dayMenu->name == chooseDay) << describeTops().toStdString();
        expectPopupClosesFirst(where + QStringLiteral("'s day menu"), *panel, *dayMenu);
        ASSERT_NO_FATAL_FAILURE(expectEscapeGivesTheTargetBack(where, *panel, true));
    }

    // The About page's reset alert takes the keyboard over the main window: Escape closes the
    // alert alone and the focus is back on the row's button that opened it.
    ASSERT_TRUE(session->activateVenkalWindow().isEmpty());
    ASSERT_TRUE(waitUntil([&] { return focusedObject().has_value(); }, "the main window to have the keyboard"));
    ASSERT_NO_FATAL_FAILURE(openPageByKeys(TarvoPage::about, InterfaceLanguage::english));
    ASSERT_NO_FATAL_FAILURE(walkOpenedFrom(QStringLiteral("About's reset alert"), QStringLiteral("Reset onboarding")));

    std::fprintf(stdout, "keyboard: %lld findings\n", qint64(m_findings.size()));
    EXPECT_TRUE(m_findings.isEmpty()) << summary().toStdString();
}

} // namespace
} // namespace venkal::testing
