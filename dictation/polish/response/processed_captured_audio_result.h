#pragma once

#include "app/analytics/analytics_service.h"
#include "app/settings/translation_target_language.h"
#include "app/polish/vocabulary/firebase_expression_polish_result_usage.h"
#include "dictation/polish/response/firebase_expression_polish_v2_result.h"

#include <QDateTime>
#include <QString>

#include <memory>
#include <optional>

namespace venkal {

// Records of the features around the routes, defined by their owners: the run's timing
// (the pipeline) and a voice translation's learning card (translation learning).
struct PipelineTimingSnapshot;
struct LearningCardTicket;
struct LearningCardRequest;

// What one AI route turned a finished recording into, handed to the dictation pipeline, which
// corrects, gates and delivers it. Routes without polish v2 or learning cards leave those
// members empty.
struct ProcessedCapturedAudioResult {
    QString transcript;
    QString output;
    std::optional<TranslationTargetLanguage> outputLanguage;
    std::shared_ptr<const PipelineTimingSnapshot> pipelineTiming;
    QDateTime resultReadyAt;
    AnalyticsParameters analyticsParameters;
    std::optional<FirebaseExpressionPolishV2Result> expressionPolishResponse;
    std::optional<int> expressionPolishHistoryCount;
    std::optional<int> expressionPolishPersonalVocabularyCount;
    std::optional<bool> expressionPolishContextIncluded;
    std::optional<TranslationTargetLanguage> learningTargetLanguage;
    std::shared_ptr<const LearningCardTicket> learningTicket;
    std::shared_ptr<const LearningCardRequest> learningRequest;
};

} // namespace venkal
