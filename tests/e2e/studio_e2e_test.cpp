// An official item's life in the Studio of the real program on its private desktop, driven
// through the accessibility bus as a screen reader drives it: on the test backend's "studio"
// catalog the writing check is edited on Discover (its presentation "Full text"), added from its
// sheet, shown as added and listed on Mine under Extensions, stored with that presentation,
// offered by the Smart Actions panel and run there with it;
// with the backend switched to "retired" and Venkal started again, Mine shows the retired
// notice and "Got it" empties the stored notices;
// with a catalog of as many entries as a catalog may hold, Discover made whole, SIGTERM ends the
// program within two seconds.
#include "tests/e2e/e2e_session_options.h"
#include "tests/support/desktop/test_desktop.h"
#include "tests/support/functions/fake_official_catalog_function.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>

#include <cstdio>
#include <functional>

#include <signal.h>

namespace venkal::testing {
namespace {

const QString kStudioWritingCheckID = QStringLiteral("official.writing_check");

class StudioEndToEnd : public E2eWindowTest {
protected:
    // The first object named `name` under `root` (Venkal's objects without one) that does one
    // of `actions`.
    bool act(const QString& name, const std::optional<AccessibleTree::Node>& root = std::nullopt)
    {
        return waitUntil(
            [&] {
                for (const AccessibleTree::Node& node : tree->findNamed(root ? *root : *venkal, name)) {
                    if (tree->doAction(node, { QStringLiteral("Press"), QStringLiteral("press"), QStringLiteral("click") }))
                        return true;
                }
                return false;
            },
            name.toStdString());
    }
    bool shows(const QString& name, const std::optional<AccessibleTree::Node>& root = std::nullopt)
    {
        return tree->firstNamed(root ? *root : *venkal, name).has_value();
    }
    static QString dictionaryLandmark() { return QStringLiteral("Dictionary entries"); }
    static QString deleteVenkalName() { return QStringLiteral("Delete \u201CVenkal\u201D"); }
    void openDictionary()
    {
        ASSERT_TRUE(openStudio()) << session->venkal().output().right(3000).toStdString();
        ASSERT_TRUE(act(QStringLiteral("Mine")));
        ASSERT_NO_FATAL_FAILURE(
            clickOn(*venkal, [](const QString& name) { return name == QLatin1String("View all"); }, "the dictionary card's View all"));
        ASSERT_TRUE(waitForWindowWith(dictionaryLandmark()));
    }
    // Started on the dictionary entries "Alpha" and "Venkal", the
    // dictionary opened in the Studio, "Venkal" deleted by the keyboard, and Venkal killed
    // (SIGKILL) the moment its row is gone from the screen.
    void deleteAnEntryAndKillAtOnce()
    {
        DictationSession::Options options = e2eBuildSessionOptions();
        options.dictionaryEntries = { { QStringLiteral("Alpha"), { QStringLiteral("alfa") } },
            { QStringLiteral("Venkal"), { QStringLiteral("Venkul") } } };
        const QString started = start(options);
        ASSERT_TRUE(started.isEmpty()) << started.toStdString();
        ASSERT_NO_FATAL_FAILURE(openDictionary());
        const QString landmark = dictionaryLandmark();
        const QString deleteVenkal = deleteVenkalName();
        ASSERT_NO_FATAL_FAILURE(tabUntilFocused([&](const QString& name, const QString&) { return name == deleteVenkal; },
            "Venkal's Delete", landmark));
        ASSERT_GE(session->pressKey(QStringLiteral("space")), 0);
        ASSERT_TRUE(waitUntil(
            [&] {
                const std::optional<AccessibleTree::Node> window = windowWith(landmark);
                return window && !tree->firstNamed(*window, deleteVenkal).has_value();
            },
            "the deleted row gone from the screen"));
        ASSERT_TRUE(session->killVenkal());
    }
    // The dictionary's entries as the account's stored document holds them.
    QStringList storedPreferredTerms() const
    {
        QStringList terms;
        for (const QJsonValue& entry :
            session->storedAccountDocument(QStringLiteral("venkal.personal-dictionary.v1")).object().value(QStringLiteral("entries")).toArray())
            terms.append(entry.toObject().value(QStringLiteral("preferred")).toString());
        return terms;
    }
    // Venkal started again on the same profile, its dictionary listed; whether the deleted entry is in it.
    void restartAndListTheDictionary(bool* deletedListed)
    {
        ASSERT_EQ(session->restartVenkal(), QString());
        ASSERT_EQ(attachAccessibility(), QString());
        ASSERT_NO_FATAL_FAILURE(openDictionary());
        const auto window = [&] { return windowWith(dictionaryLandmark()); };
        ASSERT_TRUE(waitUntil([&] { return tree->firstNamed(*window(), QStringLiteral("Delete \u201CAlpha\u201D")).has_value(); },
            "the dictionary listed after the start"));
        *deletedListed = tree->firstNamed(*window(), deleteVenkalName()).has_value();
    }
    // `keys` pressed where the X input focus is (the shown sheet holding `landmark`, whose draft
    // changed): the sheet asks "Save changes?" and stays.
    void closeChangedSheet(const char* keys, const QString& landmark)
    {
        const QString keyboard = sheetHasTheKeyboard();
        ASSERT_TRUE(keyboard.isEmpty()) << keyboard.toStdString();
        ASSERT_GE(session->pressKey(QString::fromLatin1(keys)), 0);
        ASSERT_TRUE(waitUntil([&] { return shows(QStringLiteral("Save changes?")); }, "the sheet's question"))
            << "the sheet is " << (windowWith(landmark) ? "still shown" : "gone") << "\n"
            << session->venkal().output().right(3000).toStdString();
        EXPECT_TRUE(windowWith(landmark)) << "the changed draft was closed without a word";
    }
    // The session on the test backend's "studio" catalog, the Studio open on its Discover.
    void startInTheStudioOnTheStudioCatalog()
    {
    DictationSession::Options options = e2eBuildSessionOptions();
    options.officialCatalog = QStringLiteral("studio");
    const QString started = start(options);
    ASSERT_TRUE(started.isEmpty()) << started.toStdString();
    ASSERT_TRUE(openStudio()) << session->venkal().output().right(3000).toStdString();
    }
    // The presentation the added writing check is stored with; empty while it is not added.
    QString storedWritingCheckPresentation() const
    {
        return storedDiscover().value(QStringLiteral("added")).toObject().value(kStudioWritingCheckID).toObject()
            .value(QStringLiteral("parameters")).toObject().value(QStringLiteral("presentation")).toString();
    }
    // The "studio" catalog's Smart Actions item (the writing check's kind), voice-translation
    // extension and assistant in turn, `count` entries, each named "Bulk item N" (its id
    // "official.bulk_N"); none when the catalog lacks one of the three.
    static std::optional<QJsonObject> bulkCatalog(int count)
    {
        QJsonObject catalog = *FakeOfficialCatalogFunction::catalogOf(QStringLiteral("studio"));
        QList<QJsonObject> kinds;
        for (const QJsonValue& value : catalog.value(QStringLiteral("entries")).toArray()) {
            const QString id = value.toObject().value(QStringLiteral("id")).toString();
            if (id == kStudioWritingCheckID || id == QLatin1String("official.voice_translation.learning")
                || id == QLatin1String("official.agent.email_writer"))
                kinds.append(value.toObject());
        }
        if (kinds.size() != 3)
            return std::nullopt;
        QJsonArray entries;
        for (int index = 0; index < count; ++index) {
            QJsonObject made = kinds.at(index % kinds.size());
            made.insert(QStringLiteral("id"), QStringLiteral("official.bulk_%1").arg(index));
            QJsonObject copy = made.value(QStringLiteral("copy")).toObject();
            for (auto language = copy.begin(); language != copy.end(); ++language) {
                QJsonObject text = language.value().toObject();
                text.insert(QStringLiteral("name"), QStringLiteral("Bulk item %1").arg(index));
                *language = text;
            }
            made.insert(QStringLiteral("copy"), copy);
            entries.append(made);
        }
        catalog.insert(QStringLiteral("entries"), entries);
        return catalog;
    }
    // The session on a catalog of `count` such entries the backend serves; with `added`, every
    // third entry (the writing check's kind) added as a Smart Actions item, their names appended
    // to `*added`.
    void startOnABulkCatalog(int count, QStringList* added = nullptr)
    {
        const std::optional<QJsonObject> catalog = bulkCatalog(count);
        ASSERT_TRUE(catalog);
        DictationSession::Options options = e2eBuildSessionOptions();
        options.officialCatalog = QStringLiteral("studio");
        for (int index = 0; added && index < count; index += 3) {
            added->append(QStringLiteral("Bulk item %1").arg(index));
            options.officialActions.append({ QStringLiteral("official.bulk_%1").arg(index), added->last(), QStringLiteral("checkmark.seal") });
        }
        options.beforeVenkal = [this, &catalog] {
            return session->setOfficialCatalog(*catalog) ? QString() : QStringLiteral("the backend refused the catalog");
        };
        const QString started = start(options);
        ASSERT_TRUE(started.isEmpty()) << started.toStdString();
    }
    // Whether an object named `name` reads as showing. A part of a page out of its view reads
    // as hidden, and what it holds is not on the bus at all: either is not showing.
    bool readsShowing(const QString& name)
    {
        // ATSPI_STATE_SHOWING
        constexpr quint64 showing = quint64(1) << 25;
        for (const AccessibleTree::Node& node : tree->findNamed(*venkal, name)) {
            if (tree->states(node) & showing)
                return true;
        }
        return false;
    }
    // The names of the card footers' Edit buttons ("Edit Bulk item N") that read as showing.
    QSet<QString> footersShowing()
    {
        // ATSPI_STATE_SHOWING
        constexpr quint64 showing = quint64(1) << 25;
        QSet<QString> names;
        for (const AccessibleTree::Node& node :
            tree->findNamed(*venkal, [](const QString& name) { return name.startsWith(QLatin1String("Edit Bulk item ")); })) {
            if (tree->states(node) & showing)
                names.insert(tree->name(node));
        }
        return names;
    }
    // The Studio page shown (Discover or Mine) of cards named "Bulk item N", wheeled from its top
    // to its end: there a footer's Edit reads as showing that did not at the top, and the profile
    // card's button and `above` (a filter chip, or nothing) read as not showing; wheeled back up
    // to the profile card, that footer reads as not showing again.
    void readsItsPartsOnlyWhileInView(const QString& above, const char* page)
    {
        const QString profile = QStringLiteral("Edit, My Profile");
        ASSERT_TRUE(waitUntil([&] { return readsShowing(profile) && (above.isEmpty() || readsShowing(above)); },
            "the profile card and the chip in view at the top"))
            << page << ": " << describedNames(*venkal);
        const QSet<QString> atTheTop = footersShowing();

        // Well past any page's end: the wheel does nothing there. A turn the desktop refused
        // counts no steps, so the turns are bounded too.
        WheelSweep down;
        for (int turn = 0; turn < 100 && down.steps < 200; ++turn)
            wheelPage(down);
        QString footer;
        ASSERT_TRUE(waitUntil(
            [&] {
                const QSet<QString> atTheEnd = footersShowing();
                if (atTheEnd.isEmpty() || atTheEnd.intersects(atTheTop))
                    return false;
                footer = *atTheEnd.cbegin();
                return true;
            },
            "the page at its end, other cards' footers in view"))
            << page << ": " << describedNames(*venkal);
        EXPECT_TRUE(waitUntil([&] { return !readsShowing(profile) && (above.isEmpty() || !readsShowing(above)); },
            "the profile card and the chip out of view read as not showing"))
            << page << ": profile " << readsShowing(profile) << ", " << above.toStdString() << " "
            << (!above.isEmpty() && readsShowing(above));

        WheelSweep up { 200, true };
        ASSERT_TRUE(waitUntil(
            [&] {
                if (readsShowing(profile))
                    return true;
                wheelPage(up);
                return false;
            },
            "the page wheeled back up to the profile card"))
            << page;
        EXPECT_TRUE(waitUntil([&] { return !readsShowing(footer); }, "the footer out of view read as not showing"))
            << page << ": " << footer.toStdString();
    }
    // The Discover part of the workspace document as it stands on disk.
    QJsonObject storedDiscover() const
    {
        return e2eJsonDocument(session->workspaceDocumentPath()).value(QStringLiteral("discover")).toObject();
    }
};

TEST_F(StudioEndToEnd, TheWritingCheckIsAddedWithFullTextThenRetiredAndItsNoticeDismissed)
{
    ASSERT_NO_FATAL_FAILURE(startInTheStudioOnTheStudioCatalog());

    std::optional<AccessibleTree::Node> card;
    // The Discover card of the writing check: the object named by its title that holds its Edit.
    // Its buttons are named with the item.
    const auto writingCheckCard = [&] { return cardHolding(QStringLiteral("Writing check"), QStringLiteral("Edit Writing check")); };
    ASSERT_TRUE(waitUntil([&] { return (card = writingCheckCard()).has_value(); }, "the writing check's card"));
    ASSERT_TRUE(act(QStringLiteral("Edit Writing check"), card));
    std::optional<AccessibleTree::Node> sheet;
    ASSERT_TRUE(waitUntil([&] { return (sheet = windowWith(QStringLiteral("Full text"))).has_value(); }, "the detail sheet"));
    ASSERT_TRUE(act(QStringLiteral("Full text"), sheet));
    // The edit sheet keeps the choice as the card's draft; the card's Add adds it with it.
    ASSERT_TRUE(act(QStringLiteral("Save"), sheet));
    ASSERT_TRUE(waitUntil([&] { return !windowWith(QStringLiteral("Show as")).has_value(); }, "the sheet closed"));
    ASSERT_TRUE(waitUntil([&] { return (card = writingCheckCard()).has_value(); }, "the writing check's card again"));
    ASSERT_TRUE(act(QStringLiteral("Add Writing check"), card));

    ASSERT_TRUE(waitUntil(
        [&] { return storedWritingCheckPresentation() == QLatin1String("full_text"); },
        "the writing check stored with the full text presentation"))
        << QJsonDocument(storedDiscover()).toJson().toStdString();
    EXPECT_TRUE(waitUntil([&] { return (card = writingCheckCard()) && shows(QStringLiteral("Added"), card); }, "the card's Added mark"));

    ASSERT_TRUE(act(QStringLiteral("Mine")));
    EXPECT_TRUE(waitUntil([&] { return shows(QStringLiteral("Extensions")) && shows(QStringLiteral("Writing check")); },
        "the writing check under Extensions on Mine"));

    // The Smart Actions panel over a selection offers the added check; run from its chip, it asks
    // the backend for the presentation the edit sheet kept.
    const QString selected = e2eSelectInTarget(*session, QStringLiteral("Teh numbers is in."));
    ASSERT_TRUE(selected.isEmpty()) << selected.toStdString();
    ASSERT_GE(session->pressKey(QStringLiteral("Super_L+Shift_L")), 0);
    ASSERT_TRUE(waitUntil([&] { return session->venkal().output().contains("selection_present=true"); },
        "the Smart Actions draft over the selection"))
        << session->venkal().output().right(4000).toStdString();
    // The added chip can lie past the strip's edge: it is scrolled in first.
    const std::optional<AccessibleTree::Node> panel
        = smartActionsPanelOffering({ QStringLiteral("Writing check") }, "the writing check in the Smart Actions panel");
    ASSERT_TRUE(panel.has_value());
    ASSERT_TRUE(act(QStringLiteral("Writing check"), panel));
    EXPECT_TRUE(waitUntil(
        [&] {
            for (const QByteArray& line : session->backend().output().split('\n')) {
                if (line.startsWith("smart_translate official official.writing_check ") && line.contains(R"("presentation":"full_text")"))
                    return true;
            }
            return false;
        },
        "the run asking for the full text"))
        << session->backend().output().right(3000).toStdString();

    // The catalog withdraws the writing check; the next start's refresh retires it.
    ASSERT_TRUE(session->setOfficialCatalogScenario(QStringLiteral("retired")));
    const QString restarted = session->restartVenkal();
    ASSERT_TRUE(restarted.isEmpty()) << restarted.toStdString();
    ASSERT_TRUE(attachAccessibility().isEmpty());
    ASSERT_TRUE(waitUntil([&] { return !storedDiscover().value(QStringLiteral("retiredItemNotices")).toArray().isEmpty(); },
        "the retired notice stored"))
        << QJsonDocument(storedDiscover()).toJson().toStdString();
    EXPECT_FALSE(storedDiscover().value(QStringLiteral("added")).toObject().contains(kStudioWritingCheckID));
    ASSERT_TRUE(openStudio());
    ASSERT_TRUE(act(QStringLiteral("Mine")));
    ASSERT_TRUE(waitUntil(
        [&] {
            return tree->firstNamed(*venkal, [](const QString& name) { return name.startsWith(QLatin1String("Writing check")); }).has_value()
                && shows(QStringLiteral("Got it"));
        },
        "the retired notice on Mine"));
    ASSERT_TRUE(act(QStringLiteral("Got it")));
    EXPECT_TRUE(waitUntil([&] { return storedDiscover().value(QStringLiteral("retiredItemNotices")).toArray().isEmpty(); },
        "the notices emptied"))
        << QJsonDocument(storedDiscover()).toJson().toStdString();
    EXPECT_TRUE(waitUntil([&] { return !shows(QStringLiteral("Got it")); }, "the notice gone"));
    EXPECT_TRUE(session->criticalLines().isEmpty()) << session->criticalLines().join(QLatin1Char('\n')).toStdString();
}

// A Personal Dictionary row's Delete pressed with Space, as a person at the keyboard does, opened
// from the Studio's dictionary card: the entry goes (stored without it) and the keyboard is on
// Undo, so the next Space takes the delete back: the entry is stored again with its alias, and
// the keyboard is on its row's Delete once more.
// A changed draft in the shown sheet, closed as a person closes it (xdotool's Escape to the
// focused control, openbox's Alt+F4): the writing check's settings with "Full text" chosen on
// Mine, and a term typed into the dictionary's Add manually. Each asks "Save changes?" and keeps
// the sheet; Discard drops the draft, Save stores it.
TEST_F(StudioEndToEnd, AChangedWritingCheckSheetAsksBeforeEscapeOrTheWindowManagerDropsIt)
{
    ASSERT_NO_FATAL_FAILURE(startInTheStudioOnTheStudioCatalog());
    const auto presentation = [&] {
        return storedDiscover().value(QStringLiteral("added")).toObject().value(kStudioWritingCheckID).toObject()
            .value(QStringLiteral("parameters")).toObject().value(QStringLiteral("presentation")).toString();
    };

    std::optional<AccessibleTree::Node> card;
    const auto writingCheckCard = [&] { return cardHolding(QStringLiteral("Writing check"), QStringLiteral("Add Writing check")); };
    ASSERT_TRUE(waitUntil([&] { return (card = writingCheckCard()).has_value(); }, "the writing check's card"));
    ASSERT_TRUE(act(QStringLiteral("Add Writing check"), card));
    ASSERT_TRUE(waitUntil([&] { return storedDiscover().value(QStringLiteral("added")).toObject().contains(kStudioWritingCheckID); },
        "the writing check added"));
    const QString before = presentation();
    ASSERT_NE(before, QStringLiteral("full_text"));
    ASSERT_TRUE(act(QStringLiteral("Mine")));
    const QString landmark = QStringLiteral("Show as");
    for (const char* keys : { "Escape", "alt+F4" }) {
        SCOPED_TRACE(keys);
        ASSERT_TRUE(act(QStringLiteral("Edit Writing check")));
        const std::optional<AccessibleTree::Node> sheet = waitForWindowWith(landmark);
        ASSERT_TRUE(sheet);
        ASSERT_NO_FATAL_FAILURE(clickOn(*sheet, [](const QString& name) { return name == QLatin1String("Full text"); }, "Full text"));
        ASSERT_NO_FATAL_FAILURE(closeChangedSheet(keys, landmark));
        EXPECT_EQ(presentation(), before) << "saved by the close";
        const bool saving = QByteArray(keys) == "alt+F4";
        ASSERT_TRUE(press(*venkal, saving ? QStringLiteral("Save") : QStringLiteral("Discard")));
        ASSERT_TRUE(waitUntil([&] { return !windowWith(landmark); }, "the sheet gone after the answer"));
        if (saving)
            EXPECT_TRUE(waitUntil([&] { return presentation() == QLatin1String("full_text"); }, "the choice saved by the question's Save"));
        else
            EXPECT_EQ(presentation(), before);
    }
    EXPECT_TRUE(session->criticalLines().isEmpty()) << session->criticalLines().join(QLatin1Char('\n')).toStdString();
}

// Discover's sheet of an item not yet added, its "Full text" chosen and closed as a person
// closes it (xdotool's Escape to the focused control, openbox's Alt+F4): it asks "Save changes?"
// and Cancel keeps the sheet; Discard drops the choice (the sheet opens unchanged again, so the
// choice is a change once more), Save keeps it as the card's draft, which the card's Add adds.
TEST_F(StudioEndToEnd, DiscoversChangedItemSheetAsksBeforeEscapeOrTheWindowManagerDropsIt)
{
    ASSERT_NO_FATAL_FAILURE(startInTheStudioOnTheStudioCatalog());
    std::optional<AccessibleTree::Node> card;
    const auto writingCheckCard = [&] { return cardHolding(QStringLiteral("Writing check"), QStringLiteral("Edit Writing check")); };
    const QString landmark = QStringLiteral("Full text");
    for (const char* keys : { "Escape", "alt+F4" }) {
        SCOPED_TRACE(keys);
        ASSERT_TRUE(waitUntil([&] { return (card = writingCheckCard()).has_value(); }, "the writing check's card"));
        ASSERT_TRUE(act(QStringLiteral("Edit Writing check"), card));
        const std::optional<AccessibleTree::Node> sheet = waitForWindowWith(landmark);
        ASSERT_TRUE(sheet);
        ASSERT_NO_FATAL_FAILURE(clickOn(*sheet, [](const QString& name) { return name == QLatin1String("Full text"); }, "Full text"));
        // The sheet has a Cancel and a Save of its own: the answers are the question's, pressed in it.
        const auto answer = [&](const QString& button) {
            const std::optional<AccessibleTree::Node> question = cardHolding(QStringLiteral("Save changes?"), button);
            return question && press(*question, button);
        };
        ASSERT_NO_FATAL_FAILURE(closeChangedSheet(keys, landmark));
        ASSERT_TRUE(answer(QStringLiteral("Cancel")));
        ASSERT_TRUE(waitUntil([&] { return !shows(QStringLiteral("Save changes?")); }, "the question gone after Cancel"));
        ASSERT_TRUE(windowWith(landmark)) << "Cancel closed the sheet";
        ASSERT_NO_FATAL_FAILURE(closeChangedSheet(keys, landmark));
        const bool saving = QByteArray(keys) == "alt+F4";
        ASSERT_TRUE(answer(saving ? QStringLiteral("Save") : QStringLiteral("Discard")));
        ASSERT_TRUE(waitUntil([&] { return !windowWith(landmark); }, "the sheet gone after the answer"));
        EXPECT_FALSE(storedDiscover().value(QStringLiteral("added")).toObject().contains(kStudioWritingCheckID))
            << "added by the close";
    }
    ASSERT_TRUE(waitUntil([&] { return (card = cardHolding(QStringLiteral("Writing check"), QStringLiteral("Add Writing check"))).has_value(); },
        "the writing check's card"));
    ASSERT_TRUE(act(QStringLiteral("Add Writing check"), card));
    EXPECT_TRUE(waitUntil(
        [&] { return storedWritingCheckPresentation() == QLatin1String("full_text"); },
        "the writing check added with the full text the question's Save kept"))
        << QJsonDocument(storedDiscover()).toJson().toStdString();
    EXPECT_TRUE(session->criticalLines().isEmpty()) << session->criticalLines().join(QLatin1Char('\n')).toStdString();
}

TEST_F(StudioEndToEnd, ATermTypedIntoAddManuallyIsAskedAboutBeforeEscapeOrTheWindowManagerDropsIt)
{
    DictationSession::Options options = e2eBuildSessionOptions();
    options.dictionaryEntries = { { QStringLiteral("Alpha"), { QStringLiteral("alfa") } } };
    const QString started = start(options);
    ASSERT_TRUE(started.isEmpty()) << started.toStdString();
    ASSERT_NO_FATAL_FAILURE(openDictionary());
    const QString entries = dictionaryLandmark();
    const std::optional<AccessibleTree::Node> dictionary = windowWith(entries);
    ASSERT_TRUE(dictionary);
    ASSERT_TRUE(press(*dictionary, QStringLiteral("Add manually")));
    ASSERT_NO_FATAL_FAILURE(typeInto(*dictionary, QStringLiteral("Preferred term"), QStringLiteral("Zhanna")));
    for (const char* keys : { "Escape", "alt+F4" }) {
        SCOPED_TRACE(keys);
        ASSERT_NO_FATAL_FAILURE(closeChangedSheet(keys, entries));
        ASSERT_TRUE(press(*venkal, QStringLiteral("Cancel")));
        ASSERT_TRUE(waitUntil([&] { return !shows(QStringLiteral("Save changes?")); }, "the question gone after Cancel"));
        ASSERT_TRUE(windowWith(entries)) << "Cancel closed the sheet";
    }
    ASSERT_NO_FATAL_FAILURE(closeChangedSheet("Escape", entries));
    ASSERT_TRUE(press(*venkal, QStringLiteral("Save")));
    ASSERT_TRUE(waitUntil([&] { return !windowWith(entries); }, "the sheet gone once the term is added"));
    EXPECT_TRUE(waitUntil([&] { return storedPreferredTerms().contains(QStringLiteral("Zhanna")); }, "the term stored"))
        << storedPreferredTerms().join(QLatin1Char(' ')).toStdString();
    EXPECT_TRUE(session->criticalLines().isEmpty()) << session->criticalLines().join(QLatin1Char('\n')).toStdString();
}

// An entry changed in its editor, closed as a person closes it (Escape to the focused field,
// openbox's Alt+F4): the editor asks "Save changes?" and stays; Save stores the change.
TEST_F(StudioEndToEnd, AChangedDictionaryEntryIsAskedAboutBeforeEscapeOrTheWindowManagerDropsIt)
{
    DictationSession::Options options = e2eBuildSessionOptions();
    options.dictionaryEntries = { { QStringLiteral("Alpha"), { QStringLiteral("alfa") } } };
    const QString started = start(options);
    ASSERT_TRUE(started.isEmpty()) << started.toStdString();
    ASSERT_NO_FATAL_FAILURE(openDictionary());
    const std::optional<AccessibleTree::Node> dictionary = windowWith(dictionaryLandmark());
    ASSERT_TRUE(dictionary);
    ASSERT_TRUE(press(*dictionary, QStringLiteral("Edit \u201CAlpha\u201D")));
    const QString landmark = QStringLiteral("Application mode");
    const std::optional<AccessibleTree::Node> editor = waitForWindowWith(landmark);
    ASSERT_TRUE(editor);
    ASSERT_NO_FATAL_FAILURE(typeInto(*editor, QStringLiteral("Preferred term"), QStringLiteral("Zed")));
    for (const char* keys : { "Escape", "alt+F4" }) {
        SCOPED_TRACE(keys);
        ASSERT_NO_FATAL_FAILURE(closeChangedSheet(keys, landmark));
        ASSERT_TRUE(press(*venkal, QStringLiteral("Cancel")));
        ASSERT_TRUE(waitUntil([&] { return !shows(QStringLiteral("Save changes?")); }, "the question gone after Cancel"));
        ASSERT_TRUE(windowWith(landmark)) << "Cancel closed the editor";
        EXPECT_EQ(storedPreferredTerms(), QStringList { QStringLiteral("Alpha") });
    }
    ASSERT_NO_FATAL_FAILURE(closeChangedSheet("Escape", landmark));
    ASSERT_TRUE(press(*venkal, QStringLiteral("Save")));
    ASSERT_TRUE(waitUntil([&] { return !windowWith(landmark); }, "the editor gone once the entry is stored"));
    EXPECT_TRUE(waitUntil([&] { return storedPreferredTerms() == QStringList { QStringLiteral("AlphaZed") }; }, "the change stored"))
        << storedPreferredTerms().join(QLatin1Char(' ')).toStdString();
    EXPECT_TRUE(session->criticalLines().isEmpty()) << session->criticalLines().join(QLatin1Char('\n')).toStdString();
}

// The keyring locked at the start of a stored guest, its unlock prompt put away: while the
// account waits for the keyring the dictionary shows the account's own entries, and a term the
// person adds meanwhile is the account's: stored in its dictionary and still listed once the
// keyring is unlocked some other way and the account is back.
TEST_F(StudioEndToEnd, ATermAddedWhileTheAccountWaitsForTheKeyringIsTheAccountsOnceItIsBack)
{
    if (const QString missing = TestDesktop::unlockPrompterMissing(); !missing.isEmpty())
        GTEST_SKIP() << missing.toStdString();
    DictationSession::Options options = e2eBuildSessionOptions();
    options.keyringUnlockPrompter = true;
    options.dictionaryEntries = { { QStringLiteral("Alpha"), { QStringLiteral("alfa") } } };
    const QString started = start(options);
    ASSERT_TRUE(started.isEmpty()) << started.toStdString();
    ASSERT_EQ(session->restartOnStoredGuest(), QString());
    const QString account = session->storedSessionAccount();
    ASSERT_FALSE(account.isEmpty());
    ASSERT_EQ(session->desktop().lockKeyring(), QString());
    ASSERT_EQ(session->restartVenkal(), QString());
    const auto log = [&] { return session->venkal().output(); };
    ASSERT_TRUE(waitUntil([&] { return !unlockPromptWindows().isEmpty(); }, "the keyring's unlock prompt"))
        << log().right(3000).toStdString();
    ASSERT_TRUE(cancelUnlockPrompt(unlockPromptWindows().constFirst()));
    ASSERT_EQ(attachAccessibility(), QString());
    ASSERT_TRUE(waitUntil([&] { return shows(QStringLiteral("Waiting for the keyring")); }, "the account waiting"));

    ASSERT_NO_FATAL_FAILURE(openDictionary());
    const QString entries = dictionaryLandmark();
    ASSERT_TRUE(waitUntil([&] { return shows(QStringLiteral("Delete \u201CAlpha\u201D"), windowWith(entries)); },
        "the account's own entry listed while it waits"));
    const std::optional<AccessibleTree::Node> dictionary = windowWith(entries);
    ASSERT_TRUE(dictionary);
    ASSERT_TRUE(press(*dictionary, QStringLiteral("Add manually")));
    ASSERT_NO_FATAL_FAILURE(typeInto(*dictionary, QStringLiteral("Preferred term"), QStringLiteral("Zhanna")));
    ASSERT_NO_FATAL_FAILURE(closeChangedSheet("Escape", entries));
    ASSERT_TRUE(press(*venkal, QStringLiteral("Save")));
    ASSERT_TRUE(waitUntil([&] { return storedPreferredTerms().contains(QStringLiteral("Zhanna")); }, "the term stored for the account"))
        << storedPreferredTerms().join(QLatin1Char(' ')).toStdString();

    ASSERT_EQ(session->desktop().unlockKeyring(), QString());
    ASSERT_TRUE(waitUntil([&] { return log().contains("start-up steps run now (with an account)"); }, "the account back"))
        << log().right(4000).toStdString();
    EXPECT_EQ(session->storedSessionAccount(), account);
    EXPECT_TRUE(waitUntil([&] { return !shows(QStringLiteral("Waiting for the keyring")); }, "the wait's word gone"));
    if (!windowWith(entries)) {
        ASSERT_NO_FATAL_FAILURE(openDictionary());
    }
    EXPECT_TRUE(waitUntil([&] { return shows(QStringLiteral("Delete \u201CZhanna\u201D"), windowWith(entries)); },
        "the term still listed with the account back"));
    EXPECT_TRUE(storedPreferredTerms().contains(QStringLiteral("Zhanna")))
        << storedPreferredTerms().join(QLatin1Char(' ')).toStdString();
}

TEST_F(StudioEndToEnd, ADictionaryEntryDeletedByTheKeyboardIsUndoneByTheKeyboardAndTheFocusGoesBack)
{
    DictationSession::Options options = e2eBuildSessionOptions();
    options.dictionaryEntries = { { QStringLiteral("Alpha"), { QStringLiteral("alfa") } },
        { QStringLiteral("Venkal"), { QStringLiteral("Venkul") } } };
    const QString started = start(options);
    ASSERT_TRUE(started.isEmpty()) << started.toStdString();
    ASSERT_TRUE(openStudio()) << session->venkal().output().right(3000).toStdString();
    ASSERT_TRUE(act(QStringLiteral("Mine")));
    // The dictionary card's "View all", clicked as a person clicks it.
    ASSERT_NO_FATAL_FAILURE(clickOn(*venkal, [](const QString& name) { return name == QLatin1String("View all"); }, "the dictionary card's View all"));
    const QString landmark = QStringLiteral("Dictionary entries");
    ASSERT_TRUE(waitForWindowWith(landmark)) << [&] {
        std::string windows;
        for (const AccessibleTree::Node& window : tree->children(*venkal))
            windows += tree->name(window).toStdString() + ": " + describedNames(window) + "\n";
        return windows;
    }();

    const QString deleteVenkal = QStringLiteral("Delete \u201CVenkal\u201D");
    const auto storedTerms = [&] {
        QStringList terms;
        for (const QJsonValue& entry :
            session->storedAccountDocument(QStringLiteral("venkal.personal-dictionary.v1")).object().value(QStringLiteral("entries")).toArray())
            terms.append(entry.toObject().value(QStringLiteral("preferred")).toString() + QLatin1Char('=')
                + entry.toObject().value(QStringLiteral("aliases")).toArray().first().toString());
        terms.sort();
        return terms;
    };
    const auto focused = [&] {
        const std::optional<std::pair<AccessibleTree::Node, QString>> focus = panelFocus(landmark);
        return focus ? focus->second : QString();
    };
    ASSERT_NO_FATAL_FAILURE(tabUntilFocused([&](const QString& name, const QString&) { return name == deleteVenkal; },
        "Venkal's Delete", landmark));
    ASSERT_GE(session->pressKey(QStringLiteral("space")), 0);
    ASSERT_TRUE(waitUntil([&] { return focused() == QStringLiteral("Undo"); }, "the keyboard on Undo after the delete"))
        << "the keyboard is on \"" << focused().toStdString() << "\"; " << describedNames(*windowWith(landmark));
    EXPECT_TRUE(waitUntil([&] { return storedTerms() == QStringList { QStringLiteral("Alpha=alfa") }; }, "the entry stored deleted"))
        << storedTerms().join(QLatin1Char(' ')).toStdString();
    EXPECT_FALSE(tree->firstNamed(*windowWith(landmark), deleteVenkal).has_value()) << "the deleted row is still listed";

    ASSERT_GE(session->pressKey(QStringLiteral("space")), 0);
    ASSERT_TRUE(waitUntil([&] { return focused() == deleteVenkal; }, "the keyboard back on the restored row's Delete"))
        << "the keyboard is on \"" << focused().toStdString() << "\"; " << describedNames(*windowWith(landmark));
    EXPECT_TRUE(waitUntil(
        [&] { return storedTerms() == QStringList { QStringLiteral("Alpha=alfa"), QStringLiteral("Venkal=Venkul") }; },
        "the entry stored again with its alias"))
        << storedTerms().join(QLatin1Char(' ')).toStdString();
    EXPECT_FALSE(tree->firstNamed(*windowWith(landmark), QStringLiteral("Undo")).has_value()) << "the way back is still offered";
    EXPECT_TRUE(session->criticalLines().isEmpty()) << session->criticalLines().join(QLatin1Char('\n')).toStdString();
}

// A Personal Dictionary entry deleted in the Studio, and Venkal killed (SIGKILL) the moment its row
// is gone from the screen: the deletion the person saw is on disk, so the next start does not
// bring the entry back. Started again, the dictionary lists it no more.
TEST_F(StudioEndToEnd, ADictionaryEntryDeletedAndKilledAtOnceStaysDeleted)
{
    ASSERT_NO_FATAL_FAILURE(deleteAnEntryAndKillAtOnce());
    EXPECT_EQ(storedPreferredTerms(), QStringList { QStringLiteral("Alpha") }) << "the deleted entry is back after the kill";
    bool deletedListed = true;
    ASSERT_NO_FATAL_FAILURE(restartAndListTheDictionary(&deletedListed));
    EXPECT_FALSE(deletedListed) << "the deleted entry is listed again";
}

// Dictionary entries deleted by the keyboard, one a round, over a defaults domain heavy enough
// that its write is still going at the early kills, and Venkal killed (SIGKILL) at the moments of
// killSweepMoments(): as the row is gone from the screen, and at the times after the key. Wherever
// the kill lands, the next start lists what it listed before the delete or that without the
// deleted entry, never anything else; the start's own write puts the same into the domain, whole
// (its other values kept) and its record gone; once the row had gone from the screen before the
// kill, the entry stays deleted. For a stored guest and for a signed-in account.
TEST_F(StudioEndToEnd, ADictionaryEntryDeletedAndKilledBeforeAHeavyDomainIsWrittenStaysDeleted)
{
    const QList<KillMoment> moments = killSweepMoments();
    const auto termOf = [](qsizetype round) { return QStringLiteral("Term %1").arg(round, 2, 10, QLatin1Char('0')); };
    const auto deleteOf = [](const QString& term) { return QStringLiteral("Delete \u201C%1\u201D").arg(term); };
    for (const bool signedIn : { false, true }) {
        SCOPED_TRACE(describeSweptAccount(signedIn));
        DictationSession::Options options = sweptAccount(signedIn);
        // One entry to delete for each moment, and one that is never deleted; their terms sort as seeded.
        QStringList listed { QStringLiteral("Alpha") };
        options.dictionaryEntries = { { listed.first(), { QStringLiteral("alfa") } } };
        for (qsizetype round = 0; round < moments.size(); ++round) {
            listed.append(termOf(round));
            options.dictionaryEntries.append({ listed.last(), { QStringLiteral("alias-%1").arg(round) } });
        }
        const QString started = start(options);
        ASSERT_TRUE(started.isEmpty()) << started.toStdString();
        const auto [domainPath, heavy] = startOnAHeavyDefaultsDomain();
        ASSERT_TRUE(heavy.isEmpty()) << heavy.toStdString();
        const QString landmark = dictionaryLandmark();
        // The terms the window lists, of those seeded up to `last` (entriesUpTo()).
        const auto upTo = &entriesUpTo;
        const auto dictionaryLists = [&](const QString& last) {
            QStringList terms;
            const std::optional<AccessibleTree::Node> window = windowWith(landmark);
            for (const auto& [term, aliases] : options.dictionaryEntries) {
                if (term <= last && window && tree->firstNamed(*window, deleteOf(term)).has_value())
                    terms.append(term);
            }
            return terms;
        };
        // The stored terms, sorted, once the start wrote its record into the domain; a note
        // of what stands instead while the record does, or while the domain does not read whole.
        const auto writtenTerms = [&, path = domainPath] {
            if (QFile::exists(path + QStringLiteral(".changes")))
                return QStringList { QStringLiteral("(the record still stands)") };
            if (!wholeHeavyDocument(path, QStringLiteral("values")))
                return QStringList { QStringLiteral("(torn)") };
            QStringList terms = storedPreferredTerms();
            terms.sort();
            return terms;
        };
        for (qsizetype round = 0; round < moments.size(); ++round) {
            const KillMoment moment = moments.at(round);
            SCOPED_TRACE(describeKillMoment(moment));
            // The first term left, whatever the earlier kills kept: one of the rows shown.
            ASSERT_GT(listed.size(), 1);
            const QString term = listed.at(1);
            QStringList deleted = listed;
            deleted.removeAll(term);
            // Open from the restart on, but for the first round.
            if (!windowWith(landmark)) {
                ASSERT_NO_FATAL_FAILURE(openDictionary());
            }
            ASSERT_TRUE(waitUntil([&] { return dictionaryLists(term) == upTo(listed, term); }, "the dictionary listed"))
                << dictionaryLists(term).join(", ").toStdString();
            ASSERT_NO_FATAL_FAILURE(tabUntilFocused([&](const QString& name, const QString&) { return name == deleteOf(term); },
                "the entry's Delete", landmark));
            ASSERT_GE(session->pressKey(QStringLiteral("space")), 0);
            QElapsedTimer sinceTheKey;
            sinceTheKey.start();
            bool shown = false;
            ASSERT_TRUE(killAtMoment(moment, sinceTheKey,
                [&] {
                    const std::optional<AccessibleTree::Node> window = windowWith(landmark);
                    return window && !tree->firstNamed(*window, deleteOf(term)).has_value();
                },
                shown));

            ASSERT_EQ(session->restartVenkal(), QString());
            ASSERT_EQ(attachAccessibility(), QString());
            ASSERT_NO_FATAL_FAILURE(openDictionary());
            ASSERT_TRUE(waitUntil([&] { return dictionaryLists(term).contains(QStringLiteral("Alpha")); }, "the dictionary listed after the start"));
            const QStringList shownAfter = dictionaryLists(term);
            if (shown) {
                EXPECT_EQ(shownAfter, upTo(deleted, term)) << "the deleted entry is back after the kill";
            } else {
                EXPECT_TRUE(shownAfter == upTo(listed, term) || shownAfter == upTo(deleted, term))
                    << "listed after the kill: " << shownAfter.join(", ").toStdString();
            }
            const QStringList after = shownAfter.contains(term) ? listed : deleted;
            EXPECT_TRUE(waitUntil([&] { return writtenTerms() == after; }, "the domain whole, as the dictionary lists it"))
                << writtenTerms().join(", ").toStdString();
            listed = after;
        }
        endSweptAccount(signedIn);
    }
}

// A workspace a previous build kept with a cached catalog of more entries than this build reads,
// the person's writing check and draft e-mail added from it, and the catalog that cannot be
// fetched now: the cache must go, but what the person added keeps its names on Mine (never a
// nameless "Extension") and its chips in the Smart Actions panel; the document as it stood is
// kept aside, and that is said once, at this start and the stored guest's next alike.
TEST_F(StudioEndToEnd, ACachedCatalogOverTheBoundKeepsTheAddedItemsNamedAndOfferedAndIsToldOnce)
{
    DictationSession::Options options = e2eBuildSessionOptions();
    options.officialCatalog = QStringLiteral("failing");
    options.officialActions = { { QStringLiteral("official.writing_check"), QStringLiteral("Writing check"), QStringLiteral("checkmark.seal") },
        { QStringLiteral("official.draft_email"), QStringLiteral("Draft e-mail"), QStringLiteral("envelope") } };
    QJsonObject cached = *FakeOfficialCatalogFunction::catalogOf(QStringLiteral("ok"));
    QJsonArray entries;
    const QJsonArray listed = cached.value(QStringLiteral("entries")).toArray();
    for (int index = 0; index <= 1000; ++index) {
        QJsonObject filler = listed.at(1).toObject();
        filler.insert(QStringLiteral("id"), QStringLiteral("official.filler.%1").arg(index));
        filler.insert(QStringLiteral("title"), QStringLiteral("Filler %1").arg(index));
        entries.append(filler);
    }
    for (const QJsonValue& entry : listed)
        entries.append(entry);
    cached.insert(QStringLiteral("entries"), entries);
    options.cachedOfficialCatalog = cached;
    const QString started = start(options);
    ASSERT_TRUE(started.isEmpty()) << started.toStdString();
    std::fprintf(stdout, "e2e: logs in %s\n", qPrintable(session->logDirectory()));
    std::fflush(stdout);

    // The account's document: the one the stored guest's starts read (the session seeded the
    // same under the key a start reads before it has the account, which is told of on its own).
    const QDir store = QFileInfo(session->workspaceDocumentPath()).dir();
    const QString accountDocument = QFileInfo(session->workspaceDocumentPath()).fileName();
    const auto toldInPart = [&] {
        int count = 0;
        for (const QString& name : store.entryList({ QStringLiteral("venkal.error-center.v1*.json") }, QDir::Files)) {
            QFile file(store.filePath(name));
            if (!file.open(QIODevice::ReadOnly))
                continue;
            for (const QJsonValue& entry : QJsonDocument::fromJson(file.readAll()).array()) {
                const QString detail = entry.toObject().value(QStringLiteral("detail")).toString();
                count += detail.startsWith(QStringLiteral("\u201C%1\u201D could be read only in part").arg(accountDocument));
            }
        }
        return count;
    };
    const auto keptAside = [&] {
        return store.entryList({ accountDocument + QStringLiteral(".corrupt-*") }, QDir::Files);
    };
    const auto addedItemsStayNamedAndOffered = [&] {
        ASSERT_TRUE(waitUntil([&] { return toldInPart() >= 1; }, "the cache left out, told in the error center"))
            << session->venkal().output().right(4000).toStdString();
        ASSERT_TRUE(openStudio()) << session->venkal().output().right(3000).toStdString();
        ASSERT_TRUE(act(QStringLiteral("Mine")));
        EXPECT_TRUE(waitUntil([&] { return shows(QStringLiteral("Extensions")) && shows(QStringLiteral("Writing check")) && shows(QStringLiteral("Draft e-mail")); },
            "both added items by name on Mine"))
            << describedNames(*venkal);
        EXPECT_TRUE(shows(QStringLiteral("Edit Writing check")) && shows(QStringLiteral("Edit Draft e-mail")))
            << "a card without its item's name: " << describedNames(*venkal);

        ASSERT_NO_FATAL_FAILURE(openSmartActionsOver(QStringLiteral("Teh numbers is in.")));
        // Their chips need not show at once: the strip is scrolled to each.
        smartActionsPanelOffering(
            { QStringLiteral("Writing check"), QStringLiteral("Draft e-mail") }, "both added items offered in the Smart Actions panel");
        ASSERT_GE(session->pressKey(QStringLiteral("Escape")), 0);
        EXPECT_EQ(toldInPart(), 1) << "told once";
        EXPECT_EQ(keptAside().size(), 1) << keptAside().join(QLatin1Char(' ')).toStdString();
    };
    ASSERT_NO_FATAL_FAILURE(addedItemsStayNamedAndOffered());
    // The document kept aside is the one the previous build left, cache and all.
    ASSERT_FALSE(keptAside().isEmpty());
    QFile aside(store.filePath(keptAside().first()));
    ASSERT_TRUE(aside.open(QIODevice::ReadOnly));
    EXPECT_TRUE(aside.readAll().contains("official.filler.1000"));

    // The stored guest's next start reads what this one kept.
    ASSERT_EQ(session->restartOnStoredGuest(), QString());
    ASSERT_EQ(attachAccessibility(), QString());
    ASSERT_NO_FATAL_FAILURE(addedItemsStayNamedAndOffered());
    const QJsonObject discover = storedDiscover();
    EXPECT_TRUE(discover.value(QStringLiteral("added")).toObject().contains(QStringLiteral("official.writing_check")));
    EXPECT_TRUE(discover.value(QStringLiteral("added")).toObject().contains(QStringLiteral("official.draft_email")));
}

// The backend serves as many entries as a catalog may hold, the "studio" catalog's Smart Actions
// item, voice-translation extension and assistant in turn, each named "Bulk item N": Discover
// makes all of them, and SIGTERM with that page open ends the program within two seconds by its
// own way out. The time is printed for docs/performance.md.
TEST_F(StudioEndToEnd, SigtermWithAThousandEntryDiscoverOpenEndsTheProgramWithinTwoSeconds)
{
    constexpr int count = 1000;
    ASSERT_NO_FATAL_FAILURE(startOnABulkCatalog(count));
    ASSERT_TRUE(openStudio()) << session->venkal().output().right(3000).toStdString();
    // Every card stands at the same depth of the tree, so a walk breadth first meets all of them
    // before anything inside one (a title inside reads as its card does); past the first
    // screenful they are made a few a turn.
    qsizetype made = 0;
    ASSERT_TRUE(waitUntil(
        [&] {
            QSet<QString> names;
            tree->findNamed(*venkal, [&names](const QString& name) {
                if (name.startsWith(QLatin1String("Bulk item ")))
                    names.insert(name);
                return false;
            });
            made = names.size();
            return made == count;
        },
        "every card of the long catalog on Discover"))
        << made << " cards; " << session->venkal().output().right(3000).toStdString();

    QElapsedTimer sinceTheSignal;
    sinceTheSignal.start();
    ASSERT_EQ(::kill(session->venkal().pid(), SIGTERM), 0);
    ASSERT_TRUE(waitUntil([&] { return !session->venkal().isRunning(); }, "Venkal's end after SIGTERM"))
        << session->venkal().output().right(3000).toStdString();
    const qint64 ended = sinceTheSignal.elapsed();
    std::fprintf(stdout, "e2e: SIGTERM with Discover's %d cards open ended the program after %lld ms\n", count,
        static_cast<long long>(ended));
    std::fflush(stdout);
    EXPECT_LE(ended, 2000) << "SIGTERM took " << ended << " ms to end the program";
    EXPECT_EQ(session->venkal().exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(session->venkal().exitCode(), 0);
}

// Studio reads what lies out of its view as hidden, as a screen reader meets it: Discover over a
// catalog of 60 cards shows the profile card's button and the filter chip "All" at its top;
// wheeled to its end, the footers there read as showing and those two do not, and wheeled back
// up a footer of the end reads as not showing again. Mine, holding 20 of them added, the same.
TEST_F(StudioEndToEnd, ThePagesProfileCardChipAndFootersReadAsShowingOnlyWhileScrolledIntoView)
{
    QStringList added;
    ASSERT_NO_FATAL_FAILURE(startOnABulkCatalog(60, &added));
    ASSERT_TRUE(openStudio()) << session->venkal().output().right(3000).toStdString();

    ASSERT_NO_FATAL_FAILURE(readsItsPartsOnlyWhileInView(QStringLiteral("All"), "Discover"));

    ASSERT_TRUE(act(QStringLiteral("Mine")));
    ASSERT_NO_FATAL_FAILURE(readsItsPartsOnlyWhileInView({}, "Mine"));
}

// With 20 Smart Actions items added the panel's strip holds more chips than it shows (the panel's
// own four first, the added after them): a chip past the strip's edge reads as not showing over
// the bus (its name is not there, or it lacks SHOWING), every chip that reads as showing lies on
// the panel, and wheeled on, chips that were not shown read as showing and some that were read
// as not.
TEST_F(StudioEndToEnd, SmartActionsChipsPastTheStripsEdgeReadAsNotShowingUntilWheeledIn)
{
    // The panel's own chips first, then the added ones.
    QStringList chips { QStringLiteral("Translate"), QStringLiteral("Summarize"), QStringLiteral("Explain"), QStringLiteral("Rewrite") };
    ASSERT_NO_FATAL_FAILURE(startOnABulkCatalog(60, &chips));
    ASSERT_NO_FATAL_FAILURE(openSmartActionsOver(QStringLiteral("Teh numbers is in.")));

    // ATSPI_STATE_SHOWING
    constexpr quint64 showing = quint64(1) << 25;
    std::optional<AccessibleTree::Node> panel;
    QStringList offPanel;
    // The chips that read as showing in the panel; those of them whose extents lie off the panel
    // in `offPanel`.
    const auto shown = [&] {
        QSet<QString> names;
        offPanel.clear();
        const std::optional<QRect> place = panel ? tree->extents(*panel) : std::nullopt;
        for (const AccessibleTree::Node& node : tree->findNamed(*panel, [&](const QString& name) { return chips.contains(name); })) {
            if (!(tree->states(node) & showing))
                continue;
            names.insert(tree->name(node));
            const std::optional<QRect> extents = tree->extents(node);
            if (!place || !extents || !extents->intersects(*place))
                offPanel << tree->name(node);
        }
        return names;
    };
    QSet<QString> atFirst;
    ASSERT_TRUE(waitUntil(
        [&] {
            for (const AccessibleTree::Node& window : tree->children(*venkal)) {
                if (tree->firstNamed(window, QStringLiteral("Mine")) || tree->firstNamed(window, QStringLiteral("Studio")))
                    continue;
                panel = window;
                if (!(atFirst = shown()).isEmpty())
                    return true;
            }
            panel.reset();
            return false;
        },
        "the Smart Actions panel showing chips"))
        << describedNames(*venkal);
    EXPECT_LT(atFirst.size(), chips.size()) << "every chip read as showing, the strip shows " << atFirst.size();
    EXPECT_TRUE(offPanel.isEmpty()) << "chips read as showing off the panel: " << offPanel.join(QStringLiteral(", ")).toStdString();

    WheelSweep sweep;
    QSet<QString> later;
    ASSERT_TRUE(waitUntil(
        [&] {
            later = shown();
            if (!later.isEmpty() && !later.contains(atFirst) && !atFirst.contains(later))
                return true;
            e2eWheelSmartActionsStrip(session->desktop(), *tree, *panel, sweep);
            return false;
        },
        "the strip wheeled on: chips not shown before showing, some shown before not"))
        << "first " << QStringList(atFirst.cbegin(), atFirst.cend()).join(QStringLiteral(", ")).toStdString() << "; now "
        << QStringList(later.cbegin(), later.cend()).join(QStringLiteral(", ")).toStdString();
    EXPECT_TRUE(offPanel.isEmpty()) << "chips read as showing off the panel: " << offPanel.join(QStringLiteral(", ")).toStdString();
}

}  // namespace
}  // namespace venkal::testing
