#include "home/history/home_history_entry_metrics.h"

#include "app/assistants/history/shared_optional.h"
#include "app/recording/pipeline_timing_snapshot.h"
#include "audio/diagnostics/authority_preparation_timing.h"
#include "insertion/hud/history_audio_duration_formatter.h"

#include <QStringList>

#include <array>
#include <cmath>
#include <string>

namespace venkal {

namespace {

// Per interface language, in declaration order: English, Spanish, German, French,
// Portuguese, Chinese, Japanese, Korean.
using Texts = std::array<const char16_t*, 8>;

QString pick(const Texts& texts, InterfaceLanguage language)
{
    // The literals live as long as the program: read in place, not copied, once per item of
    // every row.
    const char16_t* text = texts[static_cast<std::size_t>(language)];
    return QString::fromRawData(reinterpret_cast<const QChar*>(text), qsizetype(std::char_traits<char16_t>::length(text)));
}

constexpr std::array<const char*, 8> kLocales { "en_US", "es_ES", "de_DE", "fr_FR", "pt_PT", "zh_CN", "ja_JP",
    "ko_KR" };

constexpr Texts kUnitWords { u"words", u"palabras", u"Wörter", u"mots", u"palavras", u"字", u"文字", u"글자" };

constexpr Texts kRouteASROnly { u"ASR only (no cleanup)", u"Solo transcripción (sin revisión)",
    u"Nur Transkription (ohne Überarbeitung)", u"Transcription seule (sans révision)", u"Só transcrição (sem revisão)",
    u"仅转录（未润色）", u"文字起こしのみ（整文なし）", u"전사만 (다듬기 없음)" };
constexpr Texts kRouteCleanup { u"ASR + cleanup", u"Transcripción + revisión", u"Transkription + Überarbeitung",
    u"Transcription + révision", u"Transcrição + revisão", u"转录＋润色", u"文字起こし＋整文", u"전사 + 다듬기" };
constexpr Texts kRouteFallback { u"Cleanup fallback: original transcript", u"Alternativa: transcripción original",
    u"Rückfall: ursprüngliche Transkription", u"Repli : transcription originale", u"Alternativa: transcrição original",
    u"润色回退：返回转录原文", u"整文を適用せず、元の文字起こしを返却", u"다듬기 대체: 원본 전사 반환" };
constexpr Texts kRouteUnavailable { u"Processing route unavailable", u"Ruta de procesamiento no disponible",
    u"Verarbeitungsweg nicht verfügbar", u"Parcours de traitement indisponible", u"Rota de processamento indisponível",
    u"处理路径未记录", u"処理経路の記録なし", u"처리 경로 기록 없음" };

constexpr Texts kTotal { u"Total", u"Total", u"Gesamt", u"Total", u"Total", u"总耗时", u"合計", u"총 시간" };

constexpr Texts kPrepare { u"Prepare", u"Preparación", u"Vorbereitung", u"Préparation", u"Preparação", u"准备", u"準備",
    u"준비" };
constexpr Texts kPreUpload { u"Pre-upload", u"Antes del envío", u"Vor Upload", u"Avant envoi", u"Antes do envio",
    u"上传前", u"送信前", u"업로드 전" };
constexpr Texts kTokenWait { u"Token wait", u"Espera del token", u"Token-Wartezeit", u"Attente du jeton",
    u"Espera do token", u"令牌等待", u"トークン待ち", u"토큰 대기" };
constexpr Texts kRuntimePreparation { u"Runtime preparation", u"Preparación de ejecución", u"Laufzeitvorbereitung",
    u"Préparation d’exécution", u"Preparação de execução", u"运行准备", u"実行準備", u"실행 준비" };
constexpr Texts kGuestPreparation { u"Latest guest preparation", u"Última preparación de invitado",
    u"Letzte Gastvorbereitung", u"Dernière préparation invité", u"Última preparação de convidado", u"最近访客准备",
    u"直近のゲスト準備", u"최근 게스트 준비" };
constexpr Texts kAuthorityPreparation { u"Latest authority preparation", u"Última preparación de autorización",
    u"Letzte Autorisierungsvorbereitung", u"Dernière préparation d’autorisation", u"Última preparação de autorização",
    u"最近授权准备", u"直近の認可準備", u"최근 권한 준비" };
constexpr Texts kRequestRTT { u"Request RTT", u"Ida y vuelta", u"Anfrage-Rundlauf", u"Aller-retour", u"Ida e volta",
    u"请求往返", u"要求往復", u"요청 왕복" };
constexpr Texts kResponseDecode { u"Response decode", u"Decodificación", u"Antwortdekodierung", u"Décodage",
    u"Decodificação", u"响应解码", u"応答デコード", u"응답 디코딩" };
constexpr Texts kDelivery { u"Delivery", u"Entrega", u"Übergabe", u"Livraison", u"Entrega", u"交付", u"受け渡し",
    u"전달" };
constexpr Texts kServerTotal { u"Server total", u"Total del servidor", u"Server gesamt", u"Total serveur",
    u"Total do servidor", u"服务端总计", u"サーバー合計", u"서버 합계" };
constexpr Texts kUnknown { u"Unknown", u"Desconocido", u"Unbekannt", u"Inconnu", u"Desconhecido", u"未记录", u"不明",
    u"알 수 없음" };
constexpr Texts kAuthorityResult { u"Latest authority result", u"Último resultado de autorización",
    u"Letztes Autorisierungsergebnis", u"Dernier résultat d’autorisation", u"Último resultado de autorização",
    u"最近授权结果", u"直近の認可結果", u"최근 권한 결과" };
constexpr Texts kGuestResult { u"Latest guest result", u"Último resultado de invitado", u"Letztes Gastergebnis",
    u"Dernier résultat invité", u"Último resultado de convidado", u"最近访客结果", u"直近のゲスト結果",
    u"최근 게스트 결과" };
constexpr Texts kAvailable { u"Available", u"Disponible", u"Verfügbar", u"Disponible", u"Disponível", u"可用",
    u"利用可能", u"사용 가능" };
constexpr Texts kUnavailable { u"Unavailable", u"No disponible", u"Nicht verfügbar", u"Indisponible", u"Indisponível",
    u"不可用", u"利用不可", u"사용 불가" };
constexpr Texts kFailed { u"Failed", u"Falló", u"Fehlgeschlagen", u"Échec", u"Falhou", u"失败", u"失敗", u"실패" };
constexpr Texts kCancelled { u"Canceled", u"Cancelado", u"Abgebrochen", u"Annulé", u"Cancelado", u"已取消",
    u"キャンセル済み", u"취소됨" };

QString routeLabel(const std::optional<QString>& tier, const std::optional<QString>& outcome, InterfaceLanguage language)
{
    const auto is = [](const std::optional<QString>& value, const char* expected) {
        return value && *value == QLatin1String(expected);
    };
    if (is(tier, "asr") && is(outcome, "not_run"))
        return pick(kRouteASROnly, language);
    if (is(tier, "l1") && is(outcome, "accepted"))
        return pick(kRouteCleanup, language);
    if (is(tier, "l0") && is(outcome, "fallback_l0"))
        return pick(kRouteFallback, language);
    return pick(kRouteUnavailable, language);
}

QString outcomeLabel(AuthorityPreparationTiming::Outcome outcome, InterfaceLanguage language)
{
    switch (outcome) {
    case AuthorityPreparationTiming::Outcome::available:
        return pick(kAvailable, language);
    case AuthorityPreparationTiming::Outcome::unavailable:
        return pick(kUnavailable, language);
    case AuthorityPreparationTiming::Outcome::failed:
        return pick(kFailed, language);
    case AuthorityPreparationTiming::Outcome::cancelled:
        return pick(kCancelled, language);
    }
    return {};
}

bool isFiniteAndNotNegative(double value)
{
    return std::isfinite(value) && value >= 0;
}

std::optional<QString> optionalDurationLabel(const std::optional<double>& seconds, InterfaceLanguage language)
{
    if (!seconds || !isFiniteAndNotNegative(*seconds))
        return std::nullopt;
    return homeHistoryDurationLabel(*seconds, language);
}

// A duration the client measured itself; beyond an hour it is a broken clock, not a wait.
std::optional<double> bounded(const std::optional<double>& seconds)
{
    if (!seconds || !isFiniteAndNotNegative(*seconds) || *seconds > 3600)
        return std::nullopt;
    return seconds;
}

std::optional<double> interval(const std::optional<double>& from, const std::optional<double>& to)
{
    if (!from || !to || !std::isfinite(*from) || !std::isfinite(*to) || *from < 0 || *to < *from)
        return std::nullopt;
    return *to - *from;
}

} // namespace

QLocale homeHistoryLocale(InterfaceLanguage language)
{
    // Made once: a locale read from its name costs more than a row's whole metrics line.
    static const std::array<QLocale, 8> locales = [] {
        std::array<QLocale, 8> made;
        for (std::size_t i = 0; i < made.size(); ++i)
            made[i] = QLocale(QString::fromLatin1(kLocales[i]));
        return made;
    }();
    return locales[static_cast<std::size_t>(language)];
}

QString homeHistoryFormattedNumber(qint64 value, InterfaceLanguage language)
{
    return homeHistoryLocale(language).toString(value);
}

QString homeHistoryDurationLabel(double seconds, InterfaceLanguage language)
{
    static const std::array<QLocale, 8> durationLocales = [] {
        std::array<QLocale, 8> made;
        for (std::size_t i = 0; i < made.size(); ++i) {
            made[i] = homeHistoryLocale(static_cast<InterfaceLanguage>(i));
            made[i].setNumberOptions(QLocale::OmitGroupSeparator);
        }
        return made;
    }();
    const double shown = isFiniteAndNotNegative(seconds) ? seconds : 0.0;
    return durationLocales[static_cast<std::size_t>(language)].toString(shown, 'f', 2) + QStringLiteral(" s");
}

std::optional<double> HomeHistoryEntryMetrics::Timing::serverSTTSeconds() const
{
    if (server && server->sttMilliseconds && *server->sttMilliseconds >= 0)
        return double(*server->sttMilliseconds) / 1000.0;
    return transcriptionSeconds;
}

std::optional<double> HomeHistoryEntryMetrics::Timing::serverGenerationSeconds() const
{
    if (server && server->generationMilliseconds && *server->generationMilliseconds >= 0)
        return double(*server->generationMilliseconds) / 1000.0;
    return rewriteSeconds;
}

HomeHistoryEntryMetrics HomeHistoryEntryMetrics::read(const ExpressionHistoryEntry& entry)
{
    HomeHistoryEntryMetrics metrics;
    metrics.characterCount = entry.characterCount;
    // Each part is held packed: unpacked once here, not for each member read.
    if (const std::optional<ExpressionPolishQualityAttribution> stored = entry.expressionPolishQualityAttribution.toOptional()) {
        metrics.attribution = Attribution { stored->deliveredTier, stored->l1Outcome, stored->cloudSTTProvider,
            stored->cloudSTTModel, stored->l1Model, stored->fallbackReason };
    }
    if (const std::optional<PipelineTimingSnapshot> stored = entry.pipelineTiming.toOptional()) {
        Timing timing;
        timing.cloudSTTProvider = stored->cloudSTTProvider;
        timing.totalDurationSeconds = stored->totalDurationSeconds;
        if (stored->transcription)
            timing.transcriptionSeconds = stored->transcription->durationSeconds;
        if (stored->rewrite)
            timing.rewriteSeconds = stored->rewrite->durationSeconds;
        if (const std::optional<PipelineClientTimingV5>& client = stored->client) {
            timing.client = ClientTiming { client->audioPrepareDoneOffsetSeconds, client->uploadStartedOffsetSeconds,
                client->responseReceivedOffsetSeconds, client->responseDecodedOffsetSeconds,
                client->deliveryGateDoneOffsetSeconds, client->insertionTerminalOffsetSeconds,
                client->tokenWaitDurationSeconds, client->runtimePreparationWaitDurationSeconds,
                client->anonymousPreparationDurationSeconds, client->authorityPreparationDurationSeconds,
                client->authorityPreparationOutcome, client->anonymousPreparationOutcome };
        }
        if (const std::optional<PipelineServerTimingV5>& server = stored->server) {
            timing.server = ServerTiming { server->serverTotalMilliseconds, server->sttMilliseconds,
                server->generationMilliseconds, server->admissionMode };
        }
        metrics.timing = timing;
    }
    metrics.audioProcessingDuration = entry.audioProcessingDuration;
    return metrics;
}

QString HomeHistoryEntryMetrics::text(InterfaceLanguage language, bool showsInternalTestUI) const
{
    const QString count = homeHistoryFormattedNumber(characterCount, language) + QLatin1Char(' ') + pick(kUnitWords, language);
    if (!showsInternalTestUI)
        return count;

    // One line built in place: a row's line has some thirty items, each of two or three pieces.
    QString line = count;
    line.reserve(640);
    const auto add = [&line](const auto&... pieces) {
        line += QStringLiteral(" · ");
        ((line += pieces), ...);
    };
    if (attribution) {
        add(routeLabel(attribution->deliveredTier, attribution->l1Outcome, language));
        if (attribution->cloudSTTProvider)
            add(QStringLiteral("ASR: "), *attribution->cloudSTTProvider);
        if (attribution->cloudSTTModel)
            add(*attribution->cloudSTTModel);
        if (attribution->l1Model && attribution->l1Outcome != QStringLiteral("not_run"))
            add(QStringLiteral("LLM: "), *attribution->l1Model);
        if (attribution->fallbackReason)
            add(*attribution->fallbackReason);
    }
    if (timing) {
        // One provider only: the attribution's, when it names one, stands for the run.
        if (timing->cloudSTTProvider && !(attribution && attribution->cloudSTTProvider))
            add(QStringLiteral("ASR: "), *timing->cloudSTTProvider);
        add(pick(kTotal, language), QStringLiteral(": "), homeHistoryDurationLabel(timing->totalDurationSeconds, language));
        if (const std::optional<double> stt = timing->serverSTTSeconds())
            add(QStringLiteral("ASR: "), homeHistoryDurationLabel(*stt, language));
        if (const std::optional<double> generation = timing->serverGenerationSeconds())
            add(QStringLiteral("LLM: "), homeHistoryDurationLabel(*generation, language));

        const std::optional<ClientTiming>& client = timing->client;
        const auto clientValue = [&](std::optional<double> ClientTiming::*field) {
            return client ? client.value().*field : std::nullopt;
        };
        const auto clientInterval = [&](std::optional<double> ClientTiming::*from, std::optional<double> ClientTiming::*to) {
            return client ? interval(client.value().*from, client.value().*to) : std::nullopt;
        };
        std::optional<double> serverTotal;
        if (timing->server && timing->server->serverTotalMilliseconds)
            serverTotal = double(*timing->server->serverTotalMilliseconds) / 1000.0;
        const std::array<std::pair<const Texts*, std::optional<double>>, 10> phases { {
            { &kPrepare, clientValue(&ClientTiming::audioPrepareDoneOffsetSeconds) },
            { &kPreUpload,
                clientInterval(&ClientTiming::audioPrepareDoneOffsetSeconds, &ClientTiming::uploadStartedOffsetSeconds) },
            { &kTokenWait, bounded(clientValue(&ClientTiming::tokenWaitDurationSeconds)) },
            { &kRuntimePreparation, bounded(clientValue(&ClientTiming::runtimePreparationWaitDurationSeconds)) },
            { &kGuestPreparation, bounded(clientValue(&ClientTiming::anonymousPreparationDurationSeconds)) },
            { &kAuthorityPreparation, bounded(clientValue(&ClientTiming::authorityPreparationDurationSeconds)) },
            { &kRequestRTT,
                clientInterval(&ClientTiming::uploadStartedOffsetSeconds, &ClientTiming::responseReceivedOffsetSeconds) },
            { &kResponseDecode,
                clientInterval(&ClientTiming::responseReceivedOffsetSeconds, &ClientTiming::responseDecodedOffsetSeconds) },
            { &kDelivery,
                clientInterval(&ClientTiming::deliveryGateDoneOffsetSeconds, &ClientTiming::insertionTerminalOffsetSeconds) },
            { &kServerTotal, serverTotal },
        } };
        for (const auto& [label, value] : phases) {
            add(pick(*label, language), QStringLiteral(": "),
                optionalDurationLabel(value, language).value_or(pick(kUnknown, language)));
        }

        const auto appendOutcome = [&](const Texts& label, const std::optional<QString>& raw) {
            if (!raw)
                return;
            if (const std::optional<AuthorityPreparationTiming::Outcome> outcome
                = AuthorityPreparationTiming::outcomeFromRawValue(*raw))
                add(pick(label, language), QStringLiteral(": "), outcomeLabel(*outcome, language));
        };
        appendOutcome(kAuthorityResult, client ? client->authorityPreparationOutcome : std::nullopt);
        appendOutcome(kGuestResult, client ? client->anonymousPreparationOutcome : std::nullopt);
        if (timing->server && timing->server->admissionMode)
            add(QStringLiteral("Admission: "), *timing->server->admissionMode);
    }
    if (audioProcessingDuration)
        add(HistoryAudioDurationFormatter::label(*audioProcessingDuration, language));
    return line;
}

QString homeHistoryInputMetrics(const ExpressionHistoryEntry& entry, InterfaceLanguage language, bool showsInternalTestUI)
{
    return HomeHistoryEntryMetrics::read(entry).text(language, showsInternalTestUI);
}

} // namespace venkal
