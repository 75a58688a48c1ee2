#include "dictation/pipeline/voice_processing_failure_texts.h"

#include "app/localization/venkal_copy.h"

#include <array>

namespace venkal {

namespace {

using FailureTextRow = std::array<const char16_t*, 8>; // in InterfaceLanguage order

const FailureTextRow kLanguageVerificationMessage {
    u"We could not verify the output language, so no text was inserted or copied. Please try again.",
    u"No pudimos verificar el idioma de salida, así que no se insertó ni copió texto. Inténtalo de nuevo.",
    u"Die Ausgabesprache konnte nicht zuverlässig geprüft werden. Daher wurde kein Text eingefügt oder kopiert. "
    u"Bitte versuche es erneut.",
    u"Nous n’avons pas pu vérifier la langue de sortie ; aucun texte n’a donc été inséré ni copié. Réessayez.",
    u"Não foi possível verificar o idioma de saída; por isso, nenhum texto foi inserido ou copiado. Tente novamente.",
    u"无法可靠确认输出语言，因此没有插入或复制文本。请重试。",
    u"出力言語を確実に確認できなかったため、テキストは挿入・コピーされませんでした。もう一度お試しください。",
    u"출력 언어를 신뢰성 있게 확인할 수 없어 텍스트를 삽입하거나 복사하지 않았습니다. 다시 시도해 주세요.",
};

const FailureTextRow kSemanticSafetyMessage {
    u"This polished result did not pass semantic safety checks, so no text was inserted or copied. Please try again.",
    u"El resultado revisado no superó las comprobaciones de seguridad semántica, por lo que no se insertó ni copió "
    u"texto. Inténtalo de nuevo.",
    u"Das überarbeitete Ergebnis hat die semantische Sicherheitsprüfung nicht bestanden. Daher wurde kein Text "
    u"eingefügt oder kopiert. Bitte versuche es erneut.",
    u"Le résultat reformulé n’a pas passé les contrôles de sécurité sémantique ; aucun texte n’a donc été inséré ni "
    u"copié. Réessayez.",
    u"O resultado revisado não passou nas verificações de segurança semântica; por isso, nenhum texto foi inserido "
    u"ou copiado. Tente novamente.",
    u"这次润色结果未通过语义安全校验，因此没有插入或复制文本。请再试一次。",
    u"今回の文章調整結果は意味上の安全確認を通過しなかったため、テキストは挿入・コピーされませんでした。もう一度お試しください。",
    u"이번 다듬기 결과가 의미 안전 검사를 통과하지 못해 텍스트를 삽입하거나 복사하지 않았습니다. 다시 시도해 주세요.",
};

const FailureTextRow kContentRestrictedTitle {
    u"Unable to translate this content",
    u"No se puede traducir este contenido",
    u"Dieser Inhalt kann nicht übersetzt werden",
    u"Impossible de traduire ce contenu",
    u"Não foi possível traduzir este conteúdo",
    u"无法翻译此内容",
    u"この内容は翻訳できません",
    u"이 내용을 번역할 수 없음",
};

QString failureTextIn(const FailureTextRow& row, InterfaceLanguage language)
{
    return QString::fromUtf16(row[size_t(language)]);
}

std::optional<QString> failureServerErrorCode(const FirebaseBuiltinAgentServiceError& error)
{
    if (error.errorCase() != FirebaseBuiltinAgentServiceError::Case::serverError || !error.server())
        return std::nullopt;
    return FirebaseBuiltinAgentServiceError::parseServerErrorCode(error.server()->detail, error.server()->message);
}

} // namespace

namespace VoiceProcessingFailureTexts {

std::optional<QString> specificVoiceProcessingMessage(
    const FirebaseBuiltinAgentServiceError& error, InterfaceLanguage language)
{
    const auto code = failureServerErrorCode(error);
    if (!code)
        return std::nullopt;
    if (*code == u"language_contract_unverified")
        return failureTextIn(kLanguageVerificationMessage, language);
    if (*code == u"semantic_invariants_unverified")
        return failureTextIn(kSemanticSafetyMessage, language);
    static const QStringList ownMessageCodes { QStringLiteral("cross_language_failed"),
        QStringLiteral("empty_translation_output"), QStringLiteral("cross_language_content_restricted"),
        QStringLiteral("translation_quality_unresolved"), QStringLiteral("agent_output_quality_unresolved") };
    if (ownMessageCodes.contains(*code))
        return error.message(language);
    return std::nullopt;
}

std::optional<QString> specificVoiceProcessingTitle(
    const FirebaseBuiltinAgentServiceError& error, InterfaceLanguage language)
{
    const auto code = failureServerErrorCode(error);
    if (code == u"cross_language_content_restricted")
        return failureTextIn(kContentRestrictedTitle, language);
    return std::nullopt;
}

bool serverFailureSaysNoSpeech(const std::optional<QString>& detail, const QString& message)
{
    static const QString needle = QStringLiteral("no speech detected");
    return detail.value_or(QString()).toLower().contains(needle) || message.toLower().contains(needle);
}

bool saysNothingWasHeard(const FirebaseBuiltinAgentServiceError& error)
{
    if (error.errorCase() == FirebaseBuiltinAgentServiceError::Case::emptyField)
        return error.field() == QLatin1String("transcript");
    return error.errorCase() == FirebaseBuiltinAgentServiceError::Case::serverError && error.server()
        && error.server()->statusCode == 422 && serverFailureSaysNoSpeech(error.serverDetail(), error.message(InterfaceLanguage::english));
}

bool saysServiceIsBusy(const FirebaseBuiltinAgentServiceError& error)
{
    return failureServerErrorCode(error) == u"model_overloaded";
}

bool shouldPreserveExpressionPolishV2AudioForDebug(const FirebaseBuiltinAgentServiceError& error)
{
    if (error.errorCase() != FirebaseBuiltinAgentServiceError::Case::serverError || !error.server())
        return false;
    const int status = error.server()->statusCode;
    if (status == 422)
        return serverFailureSaysNoSpeech(error.serverDetail(), error.message(InterfaceLanguage::english));
    return status == 500 || status == 502 || status == 503 || status == 504;
}

bool builtinAgentCloudRequestStarted(const FirebaseBuiltinAgentServiceError& error)
{
    switch (error.errorCase()) {
    case FirebaseBuiltinAgentServiceError::Case::missingURL:
    case FirebaseBuiltinAgentServiceError::Case::invalidURL:
    case FirebaseBuiltinAgentServiceError::Case::missingAuthToken:
        return false;
    default:
        return true;
    }
}

QString rateLimitedMessage(std::optional<qint64> retryAfterSeconds, InterfaceLanguage language)
{
    const VenkalCopy copy(language);
    if (!retryAfterSeconds || *retryAfterSeconds <= 1)
        return copy.text(QStringLiteral("请求过于频繁。请稍等片刻再试。"), QStringLiteral("Too many requests were made. Wait a moment and retry."));
    // A wait past an hour is no count of minutes anyone waits out (a server may ask for days).
    if (*retryAfterSeconds > 3600)
        return copy.text(QStringLiteral("请求过于频繁。请稍后再试。"), QStringLiteral("Too many requests were made. Try again later."));
    if (*retryAfterSeconds < 90)
        return copy.templateText(QStringLiteral("请求过于频繁。请等待 {0} 秒后再试。"),
            QStringLiteral("Too many requests were made. Wait {0} seconds and retry."), { QString::number(*retryAfterSeconds) });
    return copy.templateText(QStringLiteral("请求过于频繁。请等待 {0} 分钟后再试。"),
        QStringLiteral("Too many requests were made. Wait {0} minutes and retry."),
        { QString::number((*retryAfterSeconds + 59) / 60) });
}

} // namespace VoiceProcessingFailureTexts

} // namespace venkal
