#pragma once

#include "app/assistants/text/expression_json_values.h"
#include "app/home/home_workflow_activity_snapshot.h"
#include "home/history/history_learning_card.h"
#include "home/history/history_learning_card_views.h"
#include "tests/home/home_test_entries.h"

#include <QHash>
#include <QWidget>

namespace venkal::history_test {

// Learning cards kept by entry id: what the reader reports and what the sheet reads.
struct FakeLearningCards final : HistoryLearningCardReader, HistoryLearningCardViews {
    QHash<QUuid, HistoryLearningCardOutcome> outcomes;
    QHash<QUuid, HistoryLearningCardOutcomeDetails> details;
    QHash<QUuid, HistoryLearningCardContext> contexts;
    int stops = 0;

    void give(const QUuid& id, HistoryLearningCardCase cardCase, LearningCardFormat format, bool displayable = true)
    {
        outcomes.insert(id, { true, true, displayable });
        HistoryLearningCardOutcomeDetails detail;
        detail.cardFormat = format;
        detail.card = HistoryLearningCardSummary { cardCase, cardCase == HistoryLearningCardCase::contrastive ? 2 : 1,
            cardCase == HistoryLearningCardCase::contrastive ? QStringList { "bonjour", "merci" } : QStringList {} };
        details.insert(id, detail);
    }

    std::optional<HistoryLearningCardOutcome> outcome(const ExpressionHistoryEntry& entry) const override
    {
        if (!outcomes.contains(entry.id))
            return std::nullopt;
        return outcomes.value(entry.id);
    }
    std::optional<HistoryLearningCardOutcomeDetails> outcomeDetails(const ExpressionHistoryEntry& entry) const override
    {
        if (!details.contains(entry.id))
            return std::nullopt;
        return details.value(entry.id);
    }
    std::optional<HistoryLearningCardContext> learningCardContext(const ExpressionHistoryEntry& entry) const override
    {
        if (!contexts.contains(entry.id))
            return std::nullopt;
        return contexts.value(entry.id);
    }
    QString selectiveCopyText(const QString& code, int key) const override
    {
        return QStringLiteral("%1#%2").arg(code).arg(key);
    }
    QWidget* makeCardView(const ExpressionHistoryEntry&, InterfaceLanguage, const std::optional<HistoryLearningCardContext>&,
        HistoryLearningCardBindings, QWidget* parent) override
    {
        auto* card = new QWidget(parent);
        card->setMinimumHeight(120);
        return card;
    }
    QWidget* makeSourceFooter(const HistoryLearningCardContext&, const QString&, const QStringList&,
        HistoryLearningCardBindings, std::function<void(int)>, QWidget* parent) override
    {
        return new QWidget(parent);
    }
    QWidget* makeSpeechButton(const QString&, const std::optional<TranslationTargetLanguage>&, const QString&,
        QWidget* parent) override
    {
        return new QWidget(parent);
    }
    void stopSpeech() override { ++stops; }
};

inline ExpressionHistoryEntry entryAt(const QString& iso, const std::optional<QUuid>& agent, const QString& output,
    const QString& flowKind = QStringLiteral("input"))
{
    return home_test::historyEntry(QDateTime::fromString(iso, Qt::ISODate), 3, 2.0, agent, flowKind, output);
}

inline HomeWorkflowActivity activityAt(const QString& iso, const std::optional<QUuid>& agent,
    std::optional<HomeWorkflowDestination> destination = std::nullopt, const QUuid& id = QUuid::createUuid())
{
    HomeWorkflowActivity activity;
    activity.id = id;
    activity.completedAt = QDateTime::fromString(iso, Qt::ISODate);
    activity.agentID = agent;
    activity.destination = destination;
    return activity;
}

} // namespace venkal::history_test
