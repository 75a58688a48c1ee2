#include "dictation/polish/request/expression_polish_context_policy.h"
#include "dictation/polish/request/firebase_expression_polish_user_profile.h"
#include "app/learning/personal_term_key.h"
#include "dictation/polish/request/personal_terms_selected_event.h"

#include <QJsonDocument>

#include <gtest/gtest.h>

namespace venkal {
namespace {

const QDateTime contextNow = QDateTime::fromString(QStringLiteral("2026-03-01T12:00:00Z"), Qt::ISODate);

ExpressionPolishHistoryItem contextItem(qint64 secondsAgo, const QString& text, const QString& app = QStringLiteral("org.slack.Slack"))
{
    ExpressionPolishHistoryItem item;
    item.createdAt = contextNow.addSecs(-secondsAgo);
    item.outputText = text;
    item.agentID = ExpressionPolishSourceContextPolicy::builtInDictationAgentID();
    item.inputFlow = true;
    item.deliveryAppIdentifier = app;
    item.confirmedInsertion = true;
    return item;
}

VoiceDeliveryContext externalTo(std::optional<VoiceSourceContextSnapshot> snapshot)
{
    VoiceDeliveryContext::ResultTimeExternal external;
    external.sourceContext = std::move(snapshot);
    return VoiceDeliveryContext(external);
}

TEST(PolishRequestContext, RecentOutputsQualifyByWindowAppFlowAndAssistant)
{
    const QUuid dictation = ExpressionPolishSourceContextPolicy::builtInDictationAgentID();
    auto custom = contextItem(10, QStringLiteral("custom assistant"));
    custom.agentID = QUuid::createUuid();
    auto workflow = contextItem(10, QStringLiteral("workflow"));
    workflow.inputFlow = false;
    auto unconfirmed = contextItem(10, QStringLiteral("unconfirmed"));
    unconfirmed.confirmedInsertion = false;
    const QList<ExpressionPolishHistoryItem> history { contextItem(-1, QStringLiteral("future")),
        contextItem(900, QStringLiteral("edge of window")), contextItem(901, QStringLiteral("too old")), custom, workflow,
        unconfirmed, contextItem(5, QStringLiteral("other app"), QStringLiteral("org.gnome.gedit")),
        contextItem(20, QStringLiteral("  capitals  "), QStringLiteral("ORG.Slack.slack")) };
    EXPECT_EQ(ExpressionPolishL1ContextPolicy::recentOutputs(history, QStringLiteral(" org.slack.slack "), contextNow, dictation),
        QStringList({ "capitals", "edge of window" }));
    EXPECT_TRUE(ExpressionPolishL1ContextPolicy::recentOutputs(history, QStringLiteral("  "), contextNow, dictation).isEmpty());

    // The budget of 5000 characters: 3000, then 2000 of the next, then nothing; graphemes,
    // not UTF-16 units (each emoji here is two units).
    const QString emoji = QStringLiteral("\U0001F600");
    const QList<ExpressionPolishHistoryItem> long_ { contextItem(1, emoji.repeated(3000)),
        contextItem(2, QString(2500, QLatin1Char('b'))), contextItem(3, QStringLiteral("tiny")) };
    const QStringList bounded = ExpressionPolishL1ContextPolicy::recentOutputs(
        long_, QStringLiteral("org.slack.Slack"), contextNow, dictation);
    ASSERT_EQ(bounded.size(), 2);
    EXPECT_EQ(bounded[0], emoji.repeated(3000));
    EXPECT_EQ(bounded[1], QString(2000, QLatin1Char('b')));

    // Equal times keep history order; at most three, duplicates kept.
    const QList<ExpressionPolishHistoryItem> same { contextItem(1, QStringLiteral("a")), contextItem(1, QStringLiteral("a")),
        contextItem(1, QStringLiteral("b")), contextItem(1, QStringLiteral("c")) };
    EXPECT_EQ(ExpressionPolishL1ContextPolicy::recentOutputs(same, QStringLiteral("org.slack.Slack"), contextNow, dictation),
        QStringList({ "a", "a", "b" }));
}

TEST(PolishRequestContext, BuilderFollowsSharingSensitivityAndDelivery)
{
    ExpressionPolishContextInputs inputs;
    inputs.profileIdentity = QStringLiteral("  ") + QString(1500, QLatin1Char('x'));
    inputs.contextSharingEnabled = true;
    inputs.history = { contextItem(30, QStringLiteral("earlier")) };
    inputs.now = contextNow;
    const VoiceSourceContextSnapshot slack { QStringLiteral("org.slack.Slack"), QString(120, QLatin1Char('S')),
        QStringLiteral("secret window title"), false };
    auto sensitive = slack;
    sensitive.isSensitiveInput = true;

    const auto full = ExpressionPolishContextBuilder::context(externalTo(slack), true, inputs);
    ASSERT_TRUE(full);
    EXPECT_EQ(full->identity->size(), 1000);
    EXPECT_EQ(full->appName->size(), 80);
    EXPECT_EQ(full->recentOutputs, QStringList { "earlier" });
    EXPECT_FALSE(QJsonDocument(full->toJson()).toJson().contains("secret window title"));

    EXPECT_FALSE(ExpressionPolishContextBuilder::context(externalTo(sensitive), true, inputs));
    EXPECT_FALSE(ExpressionPolishContextBuilder::context(externalTo(sensitive), false, inputs));
    EXPECT_FALSE(ExpressionPolishContextBuilder::context(externalTo(std::nullopt), true, inputs));
    const auto unknownSource = ExpressionPolishContextBuilder::context(externalTo(std::nullopt), false, inputs);
    ASSERT_TRUE(unknownSource);
    EXPECT_FALSE(unknownSource->appName);
    EXPECT_TRUE(unknownSource->recentOutputs.isEmpty());

    VoiceDeliveryContext::ManualCopyOnly manual;
    const auto copyOnly = ExpressionPolishContextBuilder::context(VoiceDeliveryContext(manual), true, inputs);
    ASSERT_TRUE(copyOnly);
    EXPECT_EQ(QJsonDocument(copyOnly->toJson()).toJson(QJsonDocument::Compact),
        QByteArray(R"({"identity":")") + QByteArray(1000, 'x') + R"(","recent_outputs":[]})");

    ExpressionPolishContextInputs blank = inputs;
    blank.profileIdentity = QStringLiteral("   ");
    EXPECT_FALSE(ExpressionPolishContextBuilder::context(VoiceDeliveryContext(manual), false, blank));
    blank.history.clear();
    EXPECT_FALSE(ExpressionPolishContextBuilder::context(externalTo(std::nullopt), false, blank));

    ExpressionPolishContextInputs off = inputs;
    off.contextSharingEnabled = false;
    EXPECT_FALSE(ExpressionPolishContextBuilder::context(externalTo(slack), false, off));
    EXPECT_FALSE(ExpressionPolishContextBuilder::context(VoiceDeliveryContext(manual), false, off));
    EXPECT_FALSE(ExpressionPolishSourceContextPolicy::shouldCapture(
        ExpressionPolishSourceContextPolicy::builtInDictationAgentID(), false));
    EXPECT_TRUE(ExpressionPolishSourceContextPolicy::shouldCapture(
        ExpressionPolishSourceContextPolicy::builtInDictationAgentID(), true));
    EXPECT_FALSE(ExpressionPolishSourceContextPolicy::shouldCapture(std::nullopt, true));
    EXPECT_FALSE(ExpressionPolishSourceContextPolicy::shouldCapture(QUuid::createUuid(), true));
}

TEST(PolishRequestContext, AuthorizationPromptsNeverCountAsSource)
{
    for (const char* prompt : { "com.apple.SecurityAgent", "pinentry-gtk-2", "org.kde.polkit-kde-authentication-agent-1",
             "polkit-gnome-authentication-agent-1.desktop", "gcr-prompter", "Pinentry-Qt" })
        EXPECT_TRUE(ExpressionPolishSourceContextPolicy::isSystemAuthorizationAgent(QLatin1String(prompt))) << prompt;
    for (const char* app : { "org.gnome.gedit", "firefox", "org.kde.konsole" })
        EXPECT_FALSE(ExpressionPolishSourceContextPolicy::isSystemAuthorizationAgent(QLatin1String(app))) << app;
}

TEST(PolishRequestContext, RegionVariantTable)
{
    using L = ExpressionInputLanguage;
    struct Case {
        L language;
        const char* locale;
        InterfaceLanguage interface;
        const char* expected;
    };
    const Case cases[] = {
        { L::automatic, "  ", InterfaceLanguage::japanese, "ja-JP" },
        { L::automatic, " de_AT ", InterfaceLanguage::english, "de_AT" },
        { L::spanish, "es_MX", InterfaceLanguage::english, "es_MX" },
        { L::spanish, "en-GB", InterfaceLanguage::english, "es-ES" },
        { L::italian, "it-IT", InterfaceLanguage::english, "it-IT" },
        { L::italian, "it_CH", InterfaceLanguage::english, "it-IT" },
        { L::swedish, "", InterfaceLanguage::english, "sv-SE" },
        { L::korean, "ko_KR", InterfaceLanguage::english, "ko_KR" },
    };
    for (const Case& c : cases)
        EXPECT_EQ(ExpressionPolishContextBuilder::regionVariant(c.language, QLatin1String(c.locale), c.interface),
            QLatin1String(c.expected))
            << c.locale;
}

PersonalDictionaryEntry profileEntry(const QString& preferred, const QStringList& aliases,
    PersonalDictionaryApplicationMode mode = PersonalDictionaryApplicationMode::protectedTerm)
{
    PersonalDictionaryEntry entry;
    entry.id = QUuid::createUuid();
    entry.preferred = preferred;
    entry.aliases = aliases;
    entry.applicationMode = mode;
    return entry;
}

TEST(PolishUserProfile, ReplacementsKeepOnlyUsableEntriesAndAliases)
{
    QStringList terms;
    for (int i = 0; i < 25; ++i)
        terms << QStringLiteral("term%1").arg(i);
    QList<PersonalDictionaryEntry> entries;
    entries << profileEntry(QStringLiteral("term0"), { QStringLiteral("\tbad"), QString(81, QLatin1Char('a')) });
    for (int i = 1; i < 25; ++i)
        entries << profileEntry(QStringLiteral("term%1").arg(i), { QStringLiteral("alias%1").arg(i) });
    const FirebaseExpressionPolishUserProfile profile(terms, entries);
    EXPECT_EQ(profile.personalTerms.size(), 25);
    ASSERT_TRUE(profile.dictionaryReplacements);
    // term0 takes a place but sends nothing; terms 20 and later are not among the selected.
    ASSERT_EQ(profile.dictionaryReplacements->size(), 19);
    EXPECT_EQ(profile.dictionaryReplacements->first().preferred, QStringLiteral("term1"));
    EXPECT_EQ(profile.dictionaryReplacements->last().preferred, QStringLiteral("term19"));

    QStringList manyAliases;
    for (int i = 0; i < 25; ++i)
        manyAliases << QStringLiteral("a%1").arg(i);
    const QString eightyScalars = QStringLiteral("\U0001F600").repeated(80);
    const FirebaseExpressionPolishUserProfile mixed({ QStringLiteral("Café"), eightyScalars, eightyScalars + "x" },
        { profileEntry(QStringLiteral("Café"), manyAliases),
            profileEntry(QStringLiteral("cafe"), { QStringLiteral("kafe") }),
            profileEntry(QStringLiteral("Café"), { QStringLiteral("kaffee") }, PersonalDictionaryApplicationMode::contextualCandidate),
            profileEntry(eightyScalars, { QStringLiteral("smile") }), profileEntry(eightyScalars + "x", { QStringLiteral("s") }),
            profileEntry(QStringLiteral("Café"), {}) });
    ASSERT_TRUE(mixed.dictionaryReplacements);
    ASSERT_EQ(mixed.dictionaryReplacements->size(), 2);
    EXPECT_EQ(mixed.dictionaryReplacements->at(0).aliases.size(), 20);
    EXPECT_EQ(mixed.dictionaryReplacements->at(1).preferred, eightyScalars);

    const FirebaseExpressionPolishUserProfile none({}, entries);
    EXPECT_FALSE(none.dictionaryReplacements);
    EXPECT_EQ(QJsonDocument(none.toJson()).toJson(QJsonDocument::Compact), QByteArray(R"({"personal_terms":[]})"));
}

TEST(PolishUserProfile, TermKeyFoldsCaseAccentsAndSeparators)
{
    EXPECT_EQ(PersonalTermKey::of(QStringLiteral("  Café-Au_Lait./x ")), QStringLiteral("cafeaulaitx"));
    // Unicode white space (no-break and ideographic spaces) is a separator too.
    EXPECT_EQ(PersonalTermKey::of(QStringLiteral("New\u00A0York\u3000City")), QStringLiteral("newyorkcity"));
    EXPECT_EQ(PersonalTermKey::of(QStringLiteral("北京")), QStringLiteral("北京"));
    EXPECT_TRUE(PersonalTermKey::of(QStringLiteral(" _-./ ")).isEmpty());
    EXPECT_FALSE(PersonalTermKey::isValidEntry(QStringLiteral("ok"), { QStringLiteral("fine"), QStringLiteral("--") }));
    EXPECT_TRUE(PersonalTermKey::containsEastAsianScript(QStringLiteral("abc 한국")));
    EXPECT_FALSE(PersonalTermKey::containsEastAsianScript(QStringLiteral("Ærø")));
}

TEST(PolishUserProfile, PlainAndAccentedTextsShareTheirKeys)
{
    // Plain ASCII takes a shorter road to its key; both roads must meet.
    const std::pair<QString, QString> sameKey[] = {
        { QStringLiteral("Cafe-Bar"), QStringLiteral("Café bar") },
        { QStringLiteral(" sao/paulo\t"), QStringLiteral("São\u00A0Paulo") },
        { QStringLiteral("A\x1f B"), QStringLiteral("á\x1f\u3000b") },
        { QStringLiteral("X.Y_Z"), QStringLiteral("x\u2003y\u0301z") },
    };
    for (const auto& [plain, accented] : sameKey) {
        EXPECT_EQ(PersonalTermKey::of(plain), PersonalTermKey::of(accented)) << plain.toStdString();
        EXPECT_FALSE(PersonalTermKey::of(plain).isEmpty());
    }
    for (const QString& text : { QString(), QStringLiteral(" \t_-./\r\n"), QStringLiteral("\u00A0\u0301"),
             QStringLiteral("a"), QStringLiteral("\x1f"), QStringLiteral("\u00E9") })
        EXPECT_EQ(PersonalTermKey::isEmptyKey(text), PersonalTermKey::of(text).isEmpty()) << text.toStdString();
}

} // namespace
} // namespace venkal

namespace venkal {
namespace {

PersonalTermsSelectionEntry selectionEntry(const QString& preferred,
    PersonalDictionaryEntrySource source = PersonalDictionaryEntrySource::manual,
    std::optional<QDateTime> lastUsedAt = std::nullopt, std::optional<QDateTime> lastConfirmedAt = std::nullopt)
{
    PersonalTermsSelectionEntry e;
    e.entry.preferred = preferred;
    e.entry.aliases = { preferred + QStringLiteral("x") };
    e.entry.source = source;
    e.lastUsedAt = lastUsedAt;
    e.lastConfirmedAt = lastConfirmedAt;
    return e;
}

QString selectionBucket(const AnalyticsParameters& parameters, const char* key)
{
    return parameters.at(QLatin1String(key))->text;
}

TEST(PersonalTermsSelected, BucketsAndEligibility)
{
    using Source = PersonalDictionaryEntrySource;
    const QDateTime now = contextNow;
    // Learned entries age out after 180 days unless confirmed since; manual ones never do.
    EXPECT_FALSE(PersonalTermsSelectedEvent::isEligible(
        selectionEntry(QStringLiteral("old"), Source::correctionMemory, now.addDays(-181)), ExpressionInputLanguage::english, now));
    EXPECT_TRUE(PersonalTermsSelectedEvent::isEligible(
        selectionEntry(QStringLiteral("old"), Source::correctionMemory, now.addDays(-181), now.addDays(-1)),
        ExpressionInputLanguage::english, now));
    EXPECT_TRUE(PersonalTermsSelectedEvent::isEligible(
        selectionEntry(QStringLiteral("old"), Source::manual, now.addYears(-3)), ExpressionInputLanguage::english, now));
    EXPECT_TRUE(PersonalTermsSelectedEvent::isEligible(
        selectionEntry(QStringLiteral("undated"), Source::correctionMemory), ExpressionInputLanguage::english, now));
    EXPECT_FALSE(PersonalTermsSelectedEvent::isEligible(selectionEntry(QStringLiteral("北京")), ExpressionInputLanguage::english, now));
    EXPECT_TRUE(PersonalTermsSelectedEvent::isEligible(selectionEntry(QStringLiteral("北京")), ExpressionInputLanguage::automatic, now));
    // The 80-character bound counts graphemes: 50 accented letters written decomposed are 100
    // UTF-16 units and still fit; 81 plain letters do not.
    EXPECT_TRUE(PersonalTermsSelectedEvent::isEligible(
        selectionEntry(QStringLiteral("e\u0301").repeated(50)), ExpressionInputLanguage::automatic, now));
    EXPECT_TRUE(PersonalTermsSelectedEvent::isEligible(
        selectionEntry(QStringLiteral("a").repeated(80)), ExpressionInputLanguage::english, now));
    EXPECT_FALSE(PersonalTermsSelectedEvent::isEligible(
        selectionEntry(QStringLiteral("a").repeated(81)), ExpressionInputLanguage::english, now));

    // Twenty terms and twenty eligible entries: the two scales differ. Selection compares term
    // keys, so a term differing only in case and accents still counts.
    QStringList terms;
    QList<PersonalTermsSelectionEntry> entries;
    for (int i = 0; i < 20; ++i) {
        terms << QStringLiteral("Term%1").arg(i);
        entries << selectionEntry(QStringLiteral("term%1").arg(i), i == 0 ? Source::correctionMemory : Source::manual);
    }
    const auto twenty = PersonalTermsSelectedEvent::parameters(terms, entries, ExpressionInputLanguage::english, now);
    EXPECT_EQ(selectionBucket(twenty, "selected_count_bucket"), QStringLiteral("twenty"));
    EXPECT_EQ(selectionBucket(twenty, "eligible_count_bucket"), QStringLiteral("six_twenty"));
    EXPECT_EQ(selectionBucket(twenty, "ranking_source_mix"), QStringLiteral("mixed"));

    const auto none = PersonalTermsSelectedEvent::parameters({}, {}, ExpressionInputLanguage::english, now);
    EXPECT_EQ(selectionBucket(none, "selected_count_bucket"), QStringLiteral("zero"));
    EXPECT_EQ(selectionBucket(none, "eligible_count_bucket"), QStringLiteral("zero"));
    EXPECT_EQ(selectionBucket(none, "ranking_source_mix"), QStringLiteral("none"));
    const auto learnedOnly = PersonalTermsSelectedEvent::parameters({ QStringLiteral("Café") },
        { selectionEntry(QStringLiteral("cafe"), Source::correctionMemory) }, ExpressionInputLanguage::english, now);
    EXPECT_EQ(selectionBucket(learnedOnly, "ranking_source_mix"), QStringLiteral("correction_only"));
    EXPECT_EQ(selectionBucket(learnedOnly, "selected_count_bucket"), QStringLiteral("one_five"));
}

TEST(PersonalTermsSelected, LateSelectedEntriesCountPastTwentyEligible)
{
    using Source = PersonalDictionaryEntrySource;
    // Thirty eligible entries; the two selected terms are the first (manual) and the last
    // (learned): the mix must still see the last one.
    QList<PersonalTermsSelectionEntry> dated;
    QList<PersonalDictionaryEntry> undated;
    for (int i = 0; i < 30; ++i) {
        dated << selectionEntry(QStringLiteral("word%1").arg(i), i == 29 ? Source::correctionMemory : Source::manual);
        undated << dated.last().entry;
    }
    const QStringList terms { QStringLiteral("Word0"), QStringLiteral("word-29") };
    const auto fromDated = PersonalTermsSelectedEvent::parameters(terms, dated, ExpressionInputLanguage::english, contextNow);
    EXPECT_EQ(selectionBucket(fromDated, "eligible_count_bucket"), QStringLiteral("more_than_twenty"));
    EXPECT_EQ(selectionBucket(fromDated, "ranking_source_mix"), QStringLiteral("mixed"));
    EXPECT_EQ(PersonalTermsSelectedEvent::undatedParameters(terms, undated, ExpressionInputLanguage::english, contextNow),
        fromDated);
    // An old learned entry with no dates stays eligible when seen undated.
    const QList<PersonalDictionaryEntry> one { selectionEntry(QStringLiteral("solo"), Source::correctionMemory).entry };
    EXPECT_EQ(selectionBucket(PersonalTermsSelectedEvent::undatedParameters(
                                  { QStringLiteral("solo") }, one, ExpressionInputLanguage::english, contextNow),
                  "ranking_source_mix"),
        QStringLiteral("correction_only"));
}

} // namespace
} // namespace venkal
