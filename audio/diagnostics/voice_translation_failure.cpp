#include "audio/diagnostics/voice_translation_failure.h"

#include <QJsonDocument>
#include <QSet>

#include <array>
#include <cmath>

namespace venkal {

namespace {

const QString kSchemaVersion = QStringLiteral("voice-translation-failure.v1");

const QSet<QString>& errorCodes()
{
    // Function-local static: built once, safe for concurrent first use.
    static const QSet<QString> codes {QStringLiteral("cross_language_failed"), QStringLiteral("empty_translation_output"),
                                      QStringLiteral("cross_language_content_restricted"),
                                      QStringLiteral("translation_quality_unresolved")};
    return codes;
}

const QSet<QString>& keptCrossLanguageCodes()
{
    static const QSet<QString> codes {QStringLiteral("generation_provider_failed"),
                                      QStringLiteral("invalid_model_output"),
                                      QStringLiteral("deterministic_fidelity_check_failed"),
                                      QStringLiteral("provider_content_restricted")};
    return codes;
}

const QSet<QString>& stages()
{
    static const QSet<QString> values {QStringLiteral("transcription"), QStringLiteral("generation")};
    return values;
}

const QSet<QString>& reasons()
{
    static const QSet<QString> values {
        QStringLiteral("timeout"),           QStringLiteral("network"),
        QStringLiteral("rate_limited"),      QStringLiteral("service_unavailable"),
        QStringLiteral("provider_auth"),     QStringLiteral("provider_configuration"),
        QStringLiteral("invalid_response"),  QStringLiteral("content_restricted"),
        QStringLiteral("quality_unresolved"), QStringLiteral("internal_error")};
    return values;
}

const QSet<QString>& providers()
{
    static const QSet<QString> values {QStringLiteral("elevenlabs"), QStringLiteral("azure_openai"),
                                       QStringLiteral("unknown")};
    return values;
}

// A whole number: a finite JSON number without a fractional part, inside the range.
// JSON Booleans are their own type and never pass.
std::optional<qint64> integer(const QJsonValue& value, qint64 lowest, qint64 highest)
{
    if (!value.isDouble())
        return std::nullopt;
    const double number = value.toDouble();
    if (!std::isfinite(number) || std::trunc(number) != number)
        return std::nullopt;
    if (number < static_cast<double>(lowest) || number > static_cast<double>(highest))
        return std::nullopt;
    return static_cast<qint64>(number);
}

std::optional<QString> memberText(const QJsonObject& object, const QString& key, const QSet<QString>& allowed)
{
    const QJsonValue value = object.value(key);
    if (!value.isString() || !allowed.contains(value.toString()))
        return std::nullopt;
    return value.toString();
}

enum Language { english, chinese, spanish, german, french, portuguese, japanese, korean, languageCount };

Language languageOf(const QString& identifier)
{
    QString normalized = identifier.trimmed().toLower();
    normalized.replace(QLatin1Char('_'), QLatin1Char('-'));
    static const std::array<std::pair<const char*, Language>, 8> names {
        {{"english", english}, {"chinese", chinese}, {"spanish", spanish}, {"german", german},
         {"french", french}, {"portuguese", portuguese}, {"japanese", japanese}, {"korean", korean}}};
    for (const auto& [name, language] : names) {
        if (normalized == QLatin1String(name))
            return language;
    }
    static const std::array<std::pair<const char*, Language>, 8> tags {
        {{"en", english}, {"zh", chinese}, {"es", spanish}, {"de", german},
         {"fr", french}, {"pt", portuguese}, {"ja", japanese}, {"ko", korean}}};
    const QString primary = normalized.section(QLatin1Char('-'), 0, 0);
    for (const auto& [tag, language] : tags) {
        if (primary == QLatin1String(tag))
            return language;
    }
    return english;
}

using Texts = std::array<const char*, languageCount>;

// English, Chinese, Spanish, German, French, Portuguese, Japanese, Korean. These texts are
// fixed per language and never go through the localization catalog.
const std::array<Texts, 9>& messages()
{
    static const std::array<Texts, 9> table {{
        {"Speech recognition timed out. Please try again.", "语音识别超时，请重试。",
         "El reconocimiento de voz agotó el tiempo de espera. Inténtalo de nuevo.",
         "Die Spracherkennung hat zu lange gedauert. Bitte versuche es erneut.",
         "La reconnaissance vocale a dépassé le délai d’attente. Veuillez réessayer.",
         "O reconhecimento de voz excedeu o tempo limite. Tente novamente.",
         "音声認識がタイムアウトしました。もう一度お試しください。",
         "음성 인식 시간이 초과되었습니다. 다시 시도해 주세요."},
        {"Translation timed out. Please try again.", "翻译生成超时，请重试。",
         "La traducción agotó el tiempo de espera. Inténtalo de nuevo.",
         "Die Übersetzung hat zu lange gedauert. Bitte versuche es erneut.",
         "La traduction a dépassé le délai d’attente. Veuillez réessayer.",
         "A tradução excedeu o tempo limite. Tente novamente.",
         "翻訳がタイムアウトしました。もう一度お試しください。",
         "번역 시간이 초과되었습니다. 다시 시도해 주세요."},
        {"Voice Translation is busy. Please try again in a moment.", "语音翻译服务繁忙，请稍后重试。",
         "El servicio de traducción por voz está ocupado. Inténtalo de nuevo en un momento.",
         "Die Sprachübersetzung ist ausgelastet. Bitte versuche es gleich noch einmal.",
         "Le service de traduction vocale est occupé. Veuillez réessayer dans un instant.",
         "O serviço de tradução por voz está ocupado. Tente novamente em instantes.",
         "音声翻訳が混み合っています。しばらくしてからもう一度お試しください。",
         "음성 번역 서비스가 혼잡합니다. 잠시 후 다시 시도해 주세요."},
        {"Voice Translation could not connect to the processing service. Please try again.",
         "语音翻译无法连接到处理服务，请重试。",
         "La traducción por voz no pudo conectarse al servicio de procesamiento. Inténtalo de nuevo.",
         "Die Sprachübersetzung konnte den Verarbeitungsdienst nicht erreichen. Bitte versuche es erneut.",
         "La traduction vocale n’a pas pu se connecter au service de traitement. Veuillez réessayer.",
         "A tradução por voz não conseguiu se conectar ao serviço de processamento. Tente novamente.",
         "音声翻訳の処理サービスに接続できませんでした。もう一度お試しください。",
         "음성 번역 처리 서비스에 연결하지 못했습니다. 다시 시도해 주세요."},
        {"The Voice Translation service is temporarily unavailable. Please try again later.",
         "语音翻译服务暂时不可用，请稍后重试。",
         "El servicio de traducción por voz no está disponible temporalmente. Inténtalo más tarde.",
         "Der Sprachübersetzungsdienst ist vorübergehend nicht verfügbar. Bitte versuche es später erneut.",
         "Le service de traduction vocale est temporairement indisponible. Veuillez réessayer plus tard.",
         "O serviço de tradução por voz está temporariamente indisponível. Tente novamente mais tarde.",
         "音声翻訳サービスは一時的に利用できません。しばらくしてからもう一度お試しください。",
         "음성 번역 서비스를 일시적으로 사용할 수 없습니다. 나중에 다시 시도해 주세요."},
        {"Voice Translation could not produce a complete result. Please try again.",
         "语音翻译未能生成完整结果，请重试。",
         "La traducción por voz no pudo generar un resultado completo. Inténtalo de nuevo.",
         "Die Sprachübersetzung konnte kein vollständiges Ergebnis erzeugen. Bitte versuche es erneut.",
         "La traduction vocale n’a pas pu produire un résultat complet. Veuillez réessayer.",
         "A tradução por voz não conseguiu gerar um resultado completo. Tente novamente.",
         "音声翻訳で完全な結果を生成できませんでした。もう一度お試しください。",
         "음성 번역이 완전한 결과를 생성하지 못했습니다. 다시 시도해 주세요."},
        {"Speech recognition could not finish. Please try again.", "语音识别未能完成，请重试。",
         "No se pudo completar el reconocimiento de voz. Inténtalo de nuevo.",
         "Die Spracherkennung konnte nicht abgeschlossen werden. Bitte versuche es erneut.",
         "La reconnaissance vocale n’a pas pu aboutir. Veuillez réessayer.",
         "Não foi possível concluir o reconhecimento de voz. Tente novamente.",
         "音声認識を完了できませんでした。もう一度お試しください。",
         "음성 인식을 완료하지 못했습니다. 다시 시도해 주세요."},
        {"This content could not be translated because of the translation service's content policy. Try changing "
         "the wording.",
         "由于翻译服务的内容政策限制，这次内容无法翻译。请调整表达后重试。",
         "Este contenido no se pudo traducir debido a la política de contenido del servicio de traducción. Cambia "
         "la redacción e inténtalo de nuevo.",
         "Dieser Inhalt konnte aufgrund der Inhaltsrichtlinie des Übersetzungsdienstes nicht übersetzt werden. "
         "Formuliere ihn anders und versuche es erneut.",
         "Ce contenu n’a pas pu être traduit en raison de la politique de contenu du service de traduction. "
         "Modifiez la formulation et réessayez.",
         "Não foi possível traduzir este conteúdo devido à política de conteúdo do serviço de tradução. Altere a "
         "formulação e tente novamente.",
         "翻訳サービスのコンテンツポリシーにより、この内容は翻訳できませんでした。表現を変えてお試しください。",
         "번역 서비스의 콘텐츠 정책으로 인해 이 내용을 번역할 수 없습니다. 표현을 바꿔 다시 시도해 주세요."},
        {"This translation did not pass the quality check, so it was not inserted. Please try again.",
         "这次翻译未通过质量校验，因此没有自动插入。请再试一次。",
         "Esta traducción no superó la comprobación de calidad y no se insertó. Inténtalo de nuevo.",
         "Diese Übersetzung hat die Qualitätsprüfung nicht bestanden und wurde daher nicht eingefügt. Bitte "
         "versuche es erneut.",
         "Cette traduction n'a pas passé le contrôle qualité et n'a donc pas été insérée. Veuillez réessayer.",
         "Esta tradução não passou na verificação de qualidade e não foi inserida. Tente novamente.",
         "この翻訳は品質確認を通過しなかったため、挿入されませんでした。もう一度お試しください。",
         "이 번역은 품질 검사를 통과하지 못해 삽입되지 않았습니다. 다시 시도해 주세요."},
    }};
    return table;
}

std::optional<size_t> messageIndex(const QString& reason, const QString& stage)
{
    const bool transcription = stage == QLatin1String("transcription");
    const bool generation = stage == QLatin1String("generation");
    if (reason == QLatin1String("timeout") && transcription)
        return 0;
    if (reason == QLatin1String("timeout") && generation)
        return 1;
    if (reason == QLatin1String("rate_limited"))
        return 2;
    if (reason == QLatin1String("network"))
        return 3;
    if (reason == QLatin1String("service_unavailable") || reason == QLatin1String("provider_auth")
        || reason == QLatin1String("provider_configuration"))
        return 4;
    if (reason == QLatin1String("invalid_response"))
        return 5;
    if (reason == QLatin1String("internal_error") && transcription)
        return 6;
    if (reason == QLatin1String("content_restricted"))
        return 7;
    if (reason == QLatin1String("quality_unresolved"))
        return 8;
    return std::nullopt;
}

}  // namespace

std::optional<VoiceTranslationFailure> VoiceTranslationFailure::fromPayload(const QJsonObject& payload)
{
    const QJsonValue code = payload.value(QStringLiteral("error_code"));
    if (!code.isString() || !errorCodes().contains(code.toString()))
        return std::nullopt;
    const QJsonValue diagnosticsValue = payload.value(QStringLiteral("failure_diagnostics"));
    if (!diagnosticsValue.isObject())
        return std::nullopt;
    const QJsonObject source = diagnosticsValue.toObject();
    if (source.value(QStringLiteral("schema_version")) != QJsonValue(kSchemaVersion))
        return std::nullopt;
    const auto stage = memberText(source, QStringLiteral("stage"), stages());
    const auto reason = memberText(source, QStringLiteral("reason"), reasons());
    const auto provider = memberText(source, QStringLiteral("provider"), providers());
    if (!stage || !reason || !provider)
        return std::nullopt;
    const auto sttAttempts = integer(source.value(QStringLiteral("stt_attempt_count")), 0, 2);
    const auto generationAttempts = integer(source.value(QStringLiteral("generation_attempt_count")), 0, 1);
    const auto stageDuration = integer(source.value(QStringLiteral("stage_duration_ms")), 0, 3600000);
    const auto totalDuration = integer(source.value(QStringLiteral("total_duration_ms")), 0, 3600000);
    if (!sttAttempts || !generationAttempts || !stageDuration || !totalDuration)
        return std::nullopt;
    if (*totalDuration < *stageDuration)
        return std::nullopt;
    // A failure while transcribing never reached generation.
    if (*stage == QLatin1String("transcription") && *generationAttempts != 0)
        return std::nullopt;
    const QString statusKey = QStringLiteral("provider_http_status");
    if (!source.contains(statusKey))
        return std::nullopt;
    const QJsonValue statusValue = source.value(statusKey);
    std::optional<qint64> status;
    if (!statusValue.isNull()) {
        status = integer(statusValue, 100, 599);
        if (!status)
            return std::nullopt;
    }

    VoiceTranslationFailure failure;
    failure.stage = *stage;
    failure.reason = *reason;
    failure.diagnostics = QJsonObject {
        {QStringLiteral("schema_version"), kSchemaVersion},
        {QStringLiteral("stage"), *stage},
        {QStringLiteral("reason"), *reason},
        {QStringLiteral("provider"), *provider},
        {statusKey, status ? QJsonValue(*status) : QJsonValue(QJsonValue::Null)},
        {QStringLiteral("stt_attempt_count"), *sttAttempts},
        {QStringLiteral("generation_attempt_count"), *generationAttempts},
        {QStringLiteral("stage_duration_ms"), *stageDuration},
        {QStringLiteral("total_duration_ms"), *totalDuration},
    };
    return failure;
}

std::optional<QString> VoiceTranslationFailure::message(const QString& language) const
{
    const auto index = messageIndex(reason, stage);
    if (!index)
        return std::nullopt;
    return QString::fromUtf8(messages()[*index][languageOf(language)]);
}

std::optional<QString> VoiceTranslationFailure::sanitizedDetail(const QJsonObject& payload)
{
    if (!payload.contains(QStringLiteral("failure_diagnostics")))
        return std::nullopt;
    QJsonObject detail;
    const QJsonValue code = payload.value(QStringLiteral("error_code"));
    detail.insert(QStringLiteral("error_code"), code.isString() && errorCodes().contains(code.toString())
                                                    ? code.toString()
                                                    : QStringLiteral("cross_language_failed"));
    if (const auto failure = fromPayload(payload))
        detail.insert(QStringLiteral("failure_diagnostics"), failure->diagnostics);
    const QJsonValue crossLanguageCode = payload.value(QStringLiteral("cross_language_error_code"));
    if (crossLanguageCode.isString() && keptCrossLanguageCodes().contains(crossLanguageCode.toString()))
        detail.insert(QStringLiteral("cross_language_error_code"), crossLanguageCode.toString());
    // QJsonObject keeps its keys sorted, so the same body always gives the same text.
    return QString::fromUtf8(QJsonDocument(detail).toJson(QJsonDocument::Compact));
}

QMap<QString, QString> VoiceTranslationFailure::localContext() const
{
    QMap<QString, QString> context;
    for (auto it = diagnostics.begin(); it != diagnostics.end(); ++it) {
        if (it.key() == QLatin1String("schema_version") || it.value().isNull())
            continue;
        const QJsonValue value = it.value();
        const QString text = value.isString() ? value.toString() : QString::number(value.toInteger());
        context.insert(QStringLiteral("translation_") + it.key(), text);
    }
    return context;
}

}  // namespace venkal
