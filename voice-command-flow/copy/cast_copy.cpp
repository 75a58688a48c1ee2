#include "voice-command-flow/copy/cast_copy.h"

#include "app/workflows/voice_workflow_operational_failure_kind.h"
#include "voice-commands/preview/voice_command_preview_backend_failure.h"

#include <array>

namespace venkal {

namespace {

using CastRow = std::array<const char*, 8>;

const CastRow& castRow(CastCopy::Key key)
{
    // English, Spanish, German, French, Portuguese, Chinese, Japanese, Korean.
    static const std::array<CastRow, CastCopy::keyCount> rows { {
        { "Finding actions…", "Buscando acciones…", "Aktionen werden ermittelt…", "Recherche d’actions…",
            "A procurar ações…", "正在识别动作…", "アクションを確認中…", "작업을 찾는 중…" },
        { "Pending Zoze", "Zoze pendiente", "Ausstehender Zoze", "Zoze en attente", "Zoze pendente", "待处理的 Zoze",
            "保留中の Zoze", "대기 중인 Zoze" },
        { "Source text", "Texto de origen", "Quelltext", "Texte source", "Texto de origem", "来源文本", "元のテキスト",
            "원문" },
        { "Instruction (optional)", "Instrucción (opcional)", "Anweisung (optional)", "Instruction (facultative)",
            "Instrução (opcional)", "补充指令（可选）", "追加の指示（任意）", "추가 지시 (선택 사항)" },
        { "Find actions again", "Volver a buscar acciones", "Aktionen erneut ermitteln", "Rechercher à nouveau",
            "Procurar ações novamente", "重新识别动作", "アクションを再確認", "작업 다시 찾기" },
        { "Zoze supports selected, typed, or pasted text. Paste the content you want to use.",
            "Zoze admite texto seleccionado, escrito o pegado. Pega el contenido que quieras usar.",
            "Zoze unterstützt ausgewählten, eingegebenen oder eingefügten Text. Füge den gewünschten Inhalt ein.",
            "Zoze accepte le texte sélectionné, saisi ou collé. Collez le contenu à utiliser.",
            "O Zoze aceita texto selecionado, escrito ou colado. Cole o conteúdo que pretende utilizar.",
            "Zoze 支持选中、输入或粘贴的文本。请粘贴要处理的内容。",
            "Zoze は選択・入力・貼り付けたテキストに対応しています。使いたい内容を貼り付けてください。",
            "Zoze는 선택하거나 입력하거나 붙여넣은 텍스트를 지원합니다. 사용할 내용을 붙여넣으세요." },
        { "The text or instruction is too long. Shorten it and try again.",
            "El texto o la instrucción es demasiado largo. Acórtalo y vuelve a intentarlo.",
            "Der Text oder die Anweisung ist zu lang. Kürze den Inhalt und versuche es erneut.",
            "Le texte ou l’instruction est trop long. Raccourcissez-le, puis réessayez.",
            "O texto ou a instrução é demasiado longo. Encurte-o e tente novamente.",
            "文本或指令超出长度限制。请缩短内容后重试。",
            "テキストまたは指示が長すぎます。短くしてから再試行してください。",
            "텍스트 또는 지시가 너무 깁니다. 내용을 줄이고 다시 시도하세요." },
        { "Select, type, or paste the text you want to use.", "Selecciona, escribe o pega el texto que quieras usar.",
            "Wähle den gewünschten Text aus, gib ihn ein oder füge ihn ein.",
            "Sélectionnez, saisissez ou collez le texte à utiliser.",
            "Selecione, escreva ou cole o texto que pretende utilizar.", "请选择、输入或粘贴要使用的文本。",
            "使いたいテキストを選択、入力、または貼り付けてください。",
            "사용할 텍스트를 선택하거나 입력하거나 붙여넣으세요." },
        { "Edit source and instruction", "Editar el texto y la instrucción", "Text und Anweisung bearbeiten",
            "Modifier le texte et l’instruction", "Editar o texto e a instrução", "编辑来源与指令",
            "元のテキストと指示を編集", "원문과 지시 편집" },
        { "No items to create yet. Add an instruction about how you want to use this text.",
            "Aún no hay elementos que crear. Añade una instrucción sobre cómo quieres usar este texto.",
            "Noch keine Einträge zum Erstellen. Ergänze, wie du diesen Text verwenden möchtest.",
            "Aucun élément à créer pour le moment. Ajoutez une instruction sur l’utilisation de ce texte.",
            "Ainda não há itens para criar. Acrescente uma instrução sobre como pretende utilizar este texto.",
            "未找到可创建的项目。请补充你希望如何使用这段文字。",
            "作成する項目が見つかりません。このテキストの使い方を指示してください。",
            "아직 만들 항목이 없습니다. 이 텍스트로 무엇을 할지 지시를 추가하세요." },
        { "Couldn't load the Zoze preview. Your text is preserved. Try again.",
            "No se pudo cargar la vista previa de Zoze. Tu texto se conserva. Inténtalo de nuevo.",
            "Die Zoze-Vorschau konnte nicht geladen werden. Dein Text bleibt erhalten. Versuche es erneut.",
            "Impossible de charger l’aperçu Zoze. Votre texte est conservé. Réessayez.",
            "Não foi possível carregar a pré-visualização do Zoze. O seu texto foi preservado. Tente novamente.",
            "无法加载 Zoze 预览。文本已保留，请重试。",
            "Zoze のプレビューを読み込めませんでした。テキストは保持されています。再試行してください。",
            "Zoze 미리보기를 불러오지 못했습니다. 텍스트는 유지됩니다. 다시 시도하세요." },
        { "Connection failed. Your text is preserved. Try again.",
            "La conexión falló. Tu texto se conserva. Inténtalo de nuevo.",
            "Verbindung fehlgeschlagen. Dein Text bleibt erhalten. Versuche es erneut.",
            "La connexion a échoué. Votre texte est conservé. Réessayez.",
            "A ligação falhou. O seu texto foi preservado. Tente novamente.", "连接失败。文本已保留，请重试。",
            "接続に失敗しました。テキストは保持されています。再試行してください。",
            "연결하지 못했습니다. 텍스트는 유지됩니다. 다시 시도하세요." },
        { "Stopped actions that hadn't started. Actions already issued may still complete.",
            "Se han detenido las acciones que no habían empezado. Las ya iniciadas aún pueden completarse.",
            "Noch nicht gestartete Aktionen wurden gestoppt. Bereits ausgelöste Aktionen können noch abgeschlossen werden.",
            "Les actions non commencées sont arrêtées. Celles déjà lancées peuvent encore aboutir.",
            "As ações ainda não iniciadas foram interrompidas. As ações já iniciadas poderão ser concluídas.",
            "已停止尚未开始的操作。已发出的操作可能仍会完成。",
            "未開始のアクションを停止しました。送信済みの処理は完了する場合があります。",
            "시작하지 않은 작업을 중지했습니다. 이미 요청된 작업은 완료될 수 있습니다." },
        { "Your sign-in has expired. Sign in to Venkal again, then retry Zoze. Your text is preserved.",
            "Tu sesión ha caducado. Vuelve a iniciar sesión en Venkal y reintenta Zoze. Tu texto se conserva.",
            "Deine Anmeldung ist abgelaufen. Melde dich erneut bei Venkal an und versuche Zoze dann noch einmal. Dein Text "
            "bleibt erhalten.",
            "Votre session a expiré. Reconnectez-vous à Venkal, puis relancez Zoze. Votre texte est conservé.",
            "A sua sessão expirou. Inicie sessão novamente no Venkal e tente o Zoze outra vez. O seu texto foi preservado.",
            "登录状态已失效。请重新登录 Venkal 后再试 Zoze。文本已保留。",
            "ログインの有効期限が切れました。Venkal にもう一度ログインしてから Zoze を再試行してください。テキストは保持されています。",
            "로그인이 만료되었습니다. Venkal에 다시 로그인한 후 Zoze를 다시 시도하세요. 텍스트는 유지됩니다." },
        { "Too many requests right now. Wait a moment, then try again. Your text is preserved.",
            "Hay demasiadas solicitudes en este momento. Espera un momento y vuelve a intentarlo. Tu texto se conserva.",
            "Gerade gibt es zu viele Anfragen. Warte einen Moment und versuche es dann erneut. Dein Text bleibt erhalten.",
            "Trop de requêtes pour le moment. Patientez un instant, puis réessayez. Votre texte est conservé.",
            "Há demasiados pedidos neste momento. Aguarde um momento e tente novamente. O seu texto foi preservado.",
            "当前请求过于频繁。请稍等片刻后重试。文本已保留。",
            "現在リクエストが多すぎます。しばらく待ってから再試行してください。テキストは保持されています。",
            "지금 요청이 너무 많습니다. 잠시 기다린 후 다시 시도하세요. 텍스트는 유지됩니다." },
        { "This version of Venkal can't load Zoze previews. Update Venkal, then try again. Your text is preserved.",
            "Esta versión de Venkal no puede cargar vistas previas de Zoze. Actualiza Venkal y vuelve a intentarlo. Tu "
            "texto se conserva.",
            "Diese Venkal-Version kann keine Zoze-Vorschauen laden. Aktualisiere Venkal und versuche es dann erneut. Dein "
            "Text bleibt erhalten.",
            "Cette version de Venkal ne peut pas charger les aperçus Zoze. Mettez Venkal à jour, puis réessayez. Votre "
            "texte est conservé.",
            "Esta versão do Venkal não consegue carregar pré-visualizações do Zoze. Atualize o Venkal e tente novamente. "
            "O seu texto foi preservado.",
            "当前版本的 Venkal 无法加载 Zoze 预览。请更新 Venkal 后重试。文本已保留。",
            "このバージョンの Venkal では Zoze のプレビューを読み込めません。Venkal をアップデートしてから再試行してください。テキストは保持されています。",
            "이 버전의 Venkal에서는 Zoze 미리보기를 불러올 수 없습니다. Venkal을 업데이트한 후 다시 시도하세요. 텍스트는 유지됩니다." },
        { "Zoze is temporarily unavailable. Try again in a few minutes. Your text is preserved.",
            "Zoze no está disponible temporalmente. Inténtalo de nuevo en unos minutos. Tu texto se conserva.",
            "Zoze ist vorübergehend nicht verfügbar. Versuche es in ein paar Minuten erneut. Dein Text bleibt erhalten.",
            "Zoze est temporairement indisponible. Réessayez dans quelques minutes. Votre texte est conservé.",
            "O Zoze está temporariamente indisponível. Tente novamente dentro de alguns minutos. O seu texto foi "
            "preservado.",
            "Zoze 暂时不可用。请几分钟后重试。文本已保留。",
            "Zoze は一時的に利用できません。数分後にもう一度お試しください。テキストは保持されています。",
            "Zoze를 일시적으로 사용할 수 없습니다. 몇 분 후에 다시 시도하세요. 텍스트는 유지됩니다." },
        { "This account or computer can't use Zoze right now. Check your account and device access. Your text is "
          "preserved.",
            "Esta cuenta o este ordenador no puede usar Zoze ahora. Revisa el acceso de la cuenta y del dispositivo. Tu "
            "texto se conserva.",
            "Dieses Konto oder dieser Computer kann Zoze gerade nicht verwenden. Prüfe den Konto- und Gerätezugriff. Dein "
            "Text bleibt erhalten.",
            "Ce compte ou cet ordinateur ne peut pas utiliser Zoze pour le moment. Vérifiez les accès du compte et de "
            "l’appareil. Votre texte est conservé.",
            "Esta conta ou este computador não pode utilizar o Zoze neste momento. Verifique o acesso da conta e do "
            "dispositivo. O seu texto foi preservado.",
            "当前账号或这台电脑暂时无法使用 Zoze。请检查账号与设备权限。文本已保留。",
            "このアカウントまたはこのコンピュータでは現在 Zoze を利用できません。アカウントとデバイスのアクセス権を確認してください。テキストは保持されています。",
            "이 계정 또는 이 컴퓨터에서는 지금 Zoze를 사용할 수 없습니다. 계정과 기기 접근 권한을 확인하세요. 텍스트는 유지됩니다." },
    } };
    return rows[std::size_t(key)];
}

CastCopy::Key transportFailureKey(const BackendTransportError& transport)
{
    switch (transport.kind) {
    case BackendTransportError::Kind::cancelled:
        return CastCopy::Key::stopped;
    // Refused, reset, host not found, TLS and a transfer that stalled: the answer never came.
    case BackendTransportError::Kind::network:
    case BackendTransportError::Kind::timedOut:
        return CastCopy::Key::connectionFailed;
    case BackendTransportError::Kind::bodyUnavailable:
    case BackendTransportError::Kind::responseTooLarge:
        break;
    }
    return CastCopy::Key::planningFailed;
}

} // namespace

QString CastCopy::text(Key key, InterfaceLanguage language)
{
    return interface_language::textInRow(language, castRow(key));
}

CastCopy::Key CastCopy::serviceFailureKey(const QString& code, int statusCode)
{
    const QString normalized = voice_workflow_failure::normalizedCode(code);
    if (voice_workflow_failure::asksForUpdate(normalized, statusCode))
        return Key::updateRequired;
    switch (voice_workflow_failure::classify(normalized, statusCode)) {
    case VoiceWorkflowOperationalFailureKind::authenticationRequired:
        return Key::signInRequired;
    case VoiceWorkflowOperationalFailureKind::accessDenied:
        return Key::accessDenied;
    case VoiceWorkflowOperationalFailureKind::rateLimited:
        return Key::rateLimited;
    case VoiceWorkflowOperationalFailureKind::planSafetyRejected:
        return Key::planningFailed;
    case VoiceWorkflowOperationalFailureKind::planningUnavailable:
        return Key::serviceUnavailable;
    case VoiceWorkflowOperationalFailureKind::unavailable:
        break;
    }
    return statusCode == 408 || (statusCode >= 500 && statusCode <= 599) ? Key::serviceUnavailable : Key::planningFailed;
}

CastCopy::Key CastCopy::planningFailureKey(const VoiceCommandPreviewBackendFailure& failure)
{
    if (failure.isCancelled())
        return Key::stopped;
    if (const auto* service = failure.as<VoiceWorkflowPlanServiceError>())
        return serviceFailureKey(service->code, service->statusCode);
    if (const auto* admission = failure.as<RuntimeAdmissionServiceError>()) {
        // The broker's own cancellation is one we started: never a failure to record.
        if (admission->isCancellation())
            return Key::stopped;
        switch (admission->kind()) {
        case RuntimeAdmissionServiceError::Kind::server:
            return serviceFailureKey(admission->code(), admission->statusCode());
        case RuntimeAdmissionServiceError::Kind::updateRequired:
            return Key::updateRequired;
        case RuntimeAdmissionServiceError::Kind::missingAuthentication:
            return Key::signInRequired;
        default:
            return Key::planningFailed;
        }
    }
    if (const auto* backend = failure.as<FirebaseAuthenticatedServiceError>()) {
        if (backend->errorCase() == FirebaseAuthenticatedServiceError::Case::missingAuthToken)
            return Key::signInRequired;
        if (backend->errorCase() == FirebaseAuthenticatedServiceError::Case::serverError && backend->server()) {
            const std::optional<QString> code = FirebaseAuthenticatedServiceError::parseServerErrorCode(
                backend->server()->detail, backend->server()->message);
            return serviceFailureKey(code.value_or(QString()), backend->server()->statusCode);
        }
        return Key::planningFailed;
    }
    if (const auto* signIn = failure.as<FirebaseAuthServiceError>()) {
        if (signIn->kind() == FirebaseAuthServiceError::Kind::notSignedIn)
            return Key::signInRequired;
        return Key::planningFailed;
    }
    if (const auto* transport = failure.as<BackendTransportError>())
        return transportFailureKey(*transport);
    return Key::planningFailed;
}

} // namespace venkal
