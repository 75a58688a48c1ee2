#include "dictation/routes/protected_term_choice.h"

#include <gtest/gtest.h>

namespace venkal {
namespace {

PersonalDictionaryEntry protectedTermEntry(const QString& preferred,
    PersonalDictionaryApplicationMode mode = PersonalDictionaryApplicationMode::protectedTerm)
{
    PersonalDictionaryEntry entry;
    entry.id = QUuid::createUuid();
    entry.preferred = preferred;
    entry.aliases = { u"spoken form"_qs };
    entry.applicationMode = mode;
    return entry;
}

TEST(ProtectedTermChoiceTest, EligibleProtectedTermsInOrderEachOnceUpToTheLimit)
{
    const QList<PersonalDictionaryEntry> dictionary {
        protectedTermEntry(u"Venkal"_qs),
        protectedTermEntry(u"candidate"_qs, PersonalDictionaryApplicationMode::contextualCandidate),
        protectedTermEntry(u"  venkal "_qs), // the same term key
        protectedTermEntry(u"张三"_qs), // not for an English dictation
        protectedTermEntry(u""_qs),
        protectedTermEntry(u"Kubernetes"_qs),
        protectedTermEntry(u"PostgreSQL"_qs),
    };
    const PersonalTermSelectionContext english { ExpressionInputLanguage::english, std::nullopt,
        QDateTime::currentDateTimeUtc() };
    EXPECT_EQ(ProtectedTermChoice::inDictionaryOrder(dictionary, english, 20),
        (QStringList { u"Venkal"_qs, u"Kubernetes"_qs, u"PostgreSQL"_qs }));
    EXPECT_EQ(ProtectedTermChoice::inDictionaryOrder(dictionary, english, 2),
        (QStringList { u"Venkal"_qs, u"Kubernetes"_qs }));
    EXPECT_TRUE(ProtectedTermChoice::inDictionaryOrder(dictionary, english, 0).isEmpty());

    const PersonalTermSelectionContext automatic { ExpressionInputLanguage::automatic, std::nullopt, english.now };
    EXPECT_TRUE(ProtectedTermChoice::inDictionaryOrder(dictionary, automatic, 20).contains(u"张三"_qs));
}

} // namespace
} // namespace venkal
