#include "voice-command-flow/copy/voice_command_preview_copy.h"

#include <array>
#include <cstddef>
#include <iterator>

namespace venkal {

namespace {

using Row = std::array<const char*, 8>;
using Key = VoiceCommandPreviewCopy::Key;

struct Entry {
    const char* name;
    Row row;
};

// In the order of `Key`; the count keys carry "{0}" for the count, filled in one pass.
constexpr Entry kTable[] = {
    { "recoveryFailedToOpen",
        { "Could not restore the pending task. Please try again.",
            "No se pudo restaurar la tarea pendiente. Inténtalo de nuevo.",
            "Die ausstehende Aufgabe konnte nicht wiederhergestellt werden. Bitte erneut versuchen.",
            "Impossible de restaurer la tâche en attente. Veuillez réessayer.",
            "Não foi possível restaurar a tarefa pendente. Tente novamente.", "无法恢复待处理任务，请重试。",
            "保留中のタスクを復元できませんでした。もう一度お試しください。",
            "대기 중인 작업을 복원하지 못했습니다. 다시 시도하세요." } },
    { "connectionFailed",
        { "Connection incomplete", "Conexión incompleta", "Verbindung unvollständig", "Connexion incomplète",
            "Conexão incompleta", "连接未完成", "接続が完了していません", "연결이 완료되지 않음" } },
    { "editRequest",
        { "Edit request", "Editar solicitud", "Anfrage bearbeiten", "Modifier la demande", "Editar solicitação", "修改请求",
            "依頼を編集", "요청 수정" } },
    { "updatePreview",
        { "Update preview", "Actualizar vista previa", "Vorschau aktualisieren", "Mettre à jour l’aperçu",
            "Atualizar pré-visualização", "更新预览", "プレビューを更新", "미리보기 업데이트" } },
    { "requiredField", { "Required", "Obligatorio", "Erforderlich", "Obligatoire", "Obrigatório", "必填", "必須", "필수" } },
    { "notCreating",
        { "Not creating this time", "No se creará esta vez", "Diesmal nicht erstellen", "Pas créé cette fois",
            "Não será criado desta vez", "本次不创建", "今回は作成しない", "이번에는 생성 안 함" } },
    { "restoreItem",
        { "Include again", "Volver a incluir", "Wieder aufnehmen", "Inclure à nouveau", "Incluir novamente", "重新加入",
            "もう一度含める", "다시 포함" } },
    { "readyCount",
        { "Ready: {0}", "Listos: {0}", "Bereit: {0}", "Prêts : {0}", "Prontos: {0}", "可创建 {0} 项", "作成可能: {0}",
            "준비됨: {0}" } },
    { "pendingCount",
        { "Needs attention: {0}", "Por resolver: {0}", "Zu klären: {0}", "À vérifier : {0}", "A resolver: {0}",
            "待处理 {0} 项", "要確認: {0}", "확인 필요: {0}" } },
    { "confirmCreate",
        { "Create {0} items", "Crear {0} elementos", "{0} Elemente erstellen", "Créer {0} éléments", "Criar {0} itens",
            "创建 {0} 项", "{0}件を作成", "{0}개 생성" } },
    { "missingTime",
        { "Choose a time", "Elige una hora", "Uhrzeit wählen", "Choisir une heure", "Escolha um horário", "请选择时间",
            "時刻を選択", "시간 선택" } },
    { "reconnect",
        { "Reconnect", "Volver a conectar", "Erneut verbinden", "Reconnecter", "Reconectar", "需要重新连接", "再接続",
            "다시 연결" } },
    { "created", { "Created", "Creado", "Erstellt", "Créé", "Criado", "已创建", "作成済み", "생성됨" } },
    { "completed", { "Completed", "Completado", "Abgeschlossen", "Terminé", "Concluído", "已完成", "完了", "완료됨" } },
    { "failedBeforeWrite",
        { "Not created", "No creado", "Nicht erstellt", "Non créé", "Não criado", "未创建", "未作成", "생성되지 않음" } },
    { "outcomeUnknown",
        { "Unverified", "Sin verificar", "Ungeprüft", "Non vérifié", "Não verificado", "待核实", "未確認", "미확인" } },
    { "noExplicitIntent",
        { "No clear action found", "No se encontró una acción clara", "Keine klare Aktion", "Aucune action claire",
            "Nenhuma ação clara", "未识别到明确操作", "明確な操作なし", "명확한 작업 없음" } },
    { "noAppForKind",
        { "No connected app handles this yet", "Ninguna app conectada admite esto todavía",
            "Noch keine verbundene App unterstützt das", "Aucune app connectée ne gère encore cela",
            "Nenhum app conectado lida com isso ainda", "还没有可处理这类内容的 App", "これを扱える接続済みAppはまだありません",
            "아직 이를 처리할 연결된 앱이 없음" } },
    { "edit", { "Edit", "Editar", "Bearbeiten", "Modifier", "Editar", "编辑", "編集", "편집" } },
    { "remove", { "Remove", "Quitar", "Entfernen", "Retirer", "Remover", "移除", "削除", "제거" } },
    { "cancel", { "Cancel", "Cancelar", "Abbrechen", "Annuler", "Cancelar", "取消", "キャンセル", "취소" } },
    { "cancelled", { "Cancelled", "Cancelado", "Abgebrochen", "Annulé", "Cancelado", "已取消", "キャンセル済み", "취소됨" } },
    { "retry", { "Retry", "Reintentar", "Erneut versuchen", "Réessayer", "Tentar novamente", "重试", "再試行", "다시 시도" } },
    { "verifyInApp", { "Verify", "Verificar", "Prüfen", "Vérifier", "Verificar", "去核对", "確認する", "확인하기" } },
    { "done", { "Done", "Listo", "Fertig", "Terminé", "Concluído", "完成", "完了", "완료" } },
    { "connectApp",
        { "Connect app", "Conectar app", "App verbinden", "Connecter l’app", "Conectar app", "连接 App", "Appを接続",
            "앱 연결" } },
    { "completeSetup",
        { "Finish setup", "Completar configuración", "Einrichtung abschließen", "Terminer la configuration",
            "Concluir configuração", "完成设置", "設定を完了", "설정 완료" } },
    { "allowAccess",
        { "Allow access", "Permitir acceso", "Zugriff erlauben", "Autoriser l’accès", "Permitir acesso", "允许访问",
            "アクセスを許可", "접근 허용" } },
    { "retryCheck",
        { "Check again", "Comprobar de nuevo", "Erneut prüfen", "Vérifier à nouveau", "Verificar novamente", "重新检查",
            "再確認", "다시 확인" } },
    { "refresh", { "Refresh", "Actualizar", "Aktualisieren", "Actualiser", "Atualizar", "刷新", "更新", "새로 고침" } },
    { "confirmationFailed",
        { "Confirmation failed", "Error de confirmación", "Bestätigung fehlgeschlagen", "Échec de la confirmation",
            "Falha na confirmação", "确认失败", "確認に失敗しました", "확인 실패" } },
    { "confirming",
        { "Confirming…", "Confirmando…", "Wird bestätigt…", "Confirmation…", "Confirmando…", "确认中…", "確認中…",
            "확인 중…" } },
    { "waiting", { "Waiting", "En espera", "Wartet", "En attente", "Aguardando", "等待中", "待機中", "대기 중" } },
    { "creating", { "Creating…", "Creando…", "Wird erstellt…", "Création…", "Criando…", "创建中…", "作成中…", "생성 중…" } },
    { "checking",
        { "Checking…", "Comprobando…", "Wird geprüft…", "Vérification…", "Verificando…", "核对中…", "確認中…",
            "확인 중…" } },
    { "confirmationUnknown",
        { "Confirmation pending", "Confirmación pendiente", "Bestätigung ausstehend", "Confirmation en attente",
            "Confirmação pendente", "确认待核实", "確認待ち", "확인 대기 중" } },
    { "previewStale",
        { "Preview expired", "Vista previa caducada", "Vorschau abgelaufen", "Aperçu expiré", "Pré-visualização expirada",
            "预览已过期", "プレビューの期限切れ", "미리 보기 만료" } },
    { "confirmationExpired",
        { "Confirmation expired", "Confirmación caducada", "Bestätigung abgelaufen", "Confirmation expirée",
            "Confirmação expirada", "确认已过期", "確認の期限切れ", "확인 만료" } },
    { "confirmationSaveFailed",
        { "Progress not saved", "Progreso no guardado", "Fortschritt nicht gespeichert", "Progression non enregistrée",
            "Progresso não salvo", "进度未保存", "進行状況を保存できませんでした", "진행 상황이 저장되지 않음" } },
    { "confirmationInvalid",
        { "Invalid confirmation", "Confirmación no válida", "Ungültige Bestätigung", "Confirmation non valide",
            "Confirmação inválida", "确认无效", "無効な確認", "잘못된 확인" } },
    { "draftSaveFailed",
        { "Changes not saved", "Cambios no guardados", "Änderungen nicht gespeichert", "Modifications non enregistrées",
            "Alterações não salvas", "更改未保存", "変更を保存できませんでした", "변경 사항이 저장되지 않음" } },
    { "retrySave",
        { "Retry save", "Reintentar guardado", "Speichern wiederholen", "Réessayer l’enregistrement",
            "Tentar salvar novamente", "重试保存", "保存を再試行", "저장 다시 시도" } },
    { "creationFailed",
        { "Creation failed", "Error al crear", "Erstellen fehlgeschlagen", "Échec de la création", "Falha na criação",
            "创建失败", "作成に失敗しました", "생성 실패" } },
    { "connectionRecoveryFailed",
        { "Connection not updated", "Conexión no actualizada", "Verbindung nicht aktualisiert", "Connexion non mise à jour",
            "Conexão não atualizada", "连接未更新", "接続を更新できませんでした", "연결이 업데이트되지 않음" } },
    { "calendar",
        { "Calendar", "Calendario", "Kalender", "Calendrier", "Calendário", "日程", "カレンダー", "캘린더" } },
    { "note", { "Note", "Nota", "Notiz", "Note", "Nota", "笔记", "メモ", "메모" } },
    { "reminder",
        { "Reminder", "Recordatorio", "Erinnerung", "Rappel", "Lembrete", "提醒", "リマインダー", "미리 알림" } },
    { "task", { "Task", "Tarea", "Aufgabe", "Tâche", "Tarefa", "任务", "タスク", "작업" } },
    { "draft", { "Draft", "Borrador", "Entwurf", "Brouillon", "Rascunho", "草稿", "下書き", "초안" } },
    { "title", { "Title", "Título", "Titel", "Titre", "Título", "标题", "タイトル", "제목" } },
    { "subject", { "Subject", "Asunto", "Betreff", "Objet", "Assunto", "主题", "件名", "주제" } },
    { "start", { "Start", "Inicio", "Beginn", "Début", "Início", "开始", "開始", "시작" } },
    { "end", { "End", "Fin", "Ende", "Fin", "Fim", "结束", "終了", "종료" } },
    { "location", { "Location", "Ubicación", "Ort", "Lieu", "Local", "地点", "場所", "장소" } },
    { "notes", { "Notes", "Notas", "Notizen", "Remarques", "Observações", "备注", "メモ欄", "메모" } },
    { "body", { "Content", "Contenido", "Inhalt", "Contenu", "Conteúdo", "内容", "内容", "내용" } },
    { "tags", { "Tags", "Etiquetas", "Tags", "Étiquettes", "Etiquetas", "标签", "タグ", "태그" } },
    { "item", { "Item", "Elemento", "Eintrag", "Élément", "Item", "事项", "項目", "항목" } },
    { "due", { "Due", "Vence", "Fällig", "Échéance", "Prazo", "截止时间", "期限", "마감" } },
    { "priority", { "Priority", "Prioridad", "Priorität", "Priorité", "Prioridade", "优先级", "優先度", "우선순위" } },
    { "recipients",
        { "Recipients", "Destinatarios", "Empfänger", "Destinataires", "Destinatários", "收件人", "宛先", "받는 사람" } },
    { "cc", { "Cc", "Cc", "Cc", "Cc", "Cc", "抄送", "Cc", "참조" } },
    { "bcc", { "Bcc", "Cco", "Bcc", "Cci", "Cco", "密送", "Bcc", "숨은 참조" } },
    { "reviewEmailAddresses",
        { "Enter email addresses (up to 64 recipients total)",
            "Introduce direcciones de correo (hasta 64 destinatarios en total)",
            "E-Mail-Adressen eingeben (insgesamt bis zu 64 Empfänger)",
            "Saisissez des adresses e-mail (64 destinataires au total au maximum)",
            "Insira endereços de e-mail (até 64 destinatários no total)", "请填写邮箱地址，收件人总计不超过 64 个",
            "メールアドレスを入力してください（宛先は合計 64 件まで）", "이메일 주소를 입력하세요(받는 사람 합계 최대 64명)" } },
    { "saveTargetDefault",
        { "Use this target by default", "Usar este destino por defecto", "Dieses Ziel standardmäßig verwenden",
            "Utiliser cette cible par défaut", "Usar este destino por padrão", "默认使用此目标", "この宛先を既定で使用",
            "이 대상을 기본으로 사용" } },
    { "clearTargetDefault",
        { "Clear this default", "Quitar este predeterminado", "Diese Vorgabe entfernen", "Effacer ce choix par défaut",
            "Limpar este padrão", "清除此偏好", "この既定を解除", "이 기본값 지우기" } },
    { "selectApp", { "Choose app", "Elegir app", "App wählen", "Choisir l’app", "Escolher app", "选择 App", "アプリを選択", "앱 선택" } },
    { "selectTarget",
        { "Choose location", "Elegir ubicación", "Ort wählen", "Choisir l’emplacement", "Escolher local", "选择位置",
            "場所を選択", "위치 선택" } },
    { "chooseDate",
        { "Choose a date", "Elige una fecha", "Datum wählen", "Choisir une date", "Escolha uma data", "选择日期", "日付を選択",
            "날짜 선택" } },
    { "customDate",
        { "Another date…", "Otra fecha…", "Anderes Datum…", "Autre date…", "Outra data…", "其他日期…", "別の日付…",
            "다른 날짜…" } },
    { "useDate",
        { "Use date", "Usar fecha", "Datum übernehmen", "Utiliser la date", "Usar data", "使用日期", "この日付を使用",
            "날짜 사용" } },
};

static_assert(std::size(kTable) == std::size_t(Key::useDate) + 1, "one entry per key, in the keys' order");

// The questions for a missing detail named by its field.
constexpr Row kAskDate { "Add the date", "Añade la fecha", "Datum ergänzen", "Ajouter la date", "Adicione a data", "补充日期",
    "日付を追加", "날짜 추가" };
constexpr Row kAskStartTime { "Add the start time", "Añade la hora de inicio", "Startzeit ergänzen", "Ajouter l’heure de début",
    "Adicione o horário de início", "补充开始时间", "開始時刻を追加", "시작 시간 추가" };
constexpr Row kAskEndTime { "Add the end time or duration", "Añade la hora de fin o la duración", "Endzeit oder Dauer ergänzen",
    "Ajouter l’heure de fin ou la durée", "Adicione o horário de término ou a duração", "补充结束时间或时长",
    "終了時刻または所要時間を追加", "종료 시간 또는 기간 추가" };
constexpr Row kAskTitle { "Add the title", "Añade el título", "Titel ergänzen", "Ajouter le titre", "Adicione o título", "补充标题",
    "タイトルを追加", "제목 추가" };
constexpr Row kAskContent { "Add the content", "Añade el contenido", "Inhalt ergänzen", "Ajouter le contenu", "Adicione o conteúdo",
    "补充记录内容", "内容を追加", "내용 추가" };
constexpr Row kAskDetail { "Add the required detail", "Añade el dato necesario", "Erforderliche Angabe ergänzen",
    "Ajouter l’information requise", "Adicione o detalhe necessário", "补充必要信息", "必要な情報を追加", "필수 정보 추가" };

constexpr Row kCreateOne { "Create 1 item", "Crear 1 elemento", "1 Element erstellen", "Créer 1 élément", "Criar 1 item",
    "创建 1 项", "1件を作成", "1개 생성" };

} // namespace

QString VoiceCommandPreviewCopy::text(Key key, InterfaceLanguage language, std::optional<qint64> count)
{
    const qint64 n = count.value_or(0);
    switch (key) {
    case Key::confirmCreate:
        if (n == 1)
            return interface_language::textInRow(language, kCreateOne);
        [[fallthrough]];
    case Key::readyCount:
    case Key::pendingCount: {
        QString filled = interface_language::textInRow(language, kTable[std::size_t(key)].row);
        return filled.replace(QStringLiteral("{0}"), QString::number(n));
    }
    default:
        return interface_language::textInRow(language, kTable[std::size_t(key)].row);
    }
}

QString VoiceCommandPreviewCopy::rawValue(Key key) { return QString::fromLatin1(kTable[std::size_t(key)].name); }

std::optional<VoiceCommandPreviewCopy::Key> VoiceCommandPreviewCopy::key(const QString& name)
{
    for (std::size_t index = 0; index < std::size(kTable); ++index) {
        if (name == QLatin1String(kTable[index].name))
            return Key(index);
    }
    return std::nullopt;
}

QString VoiceCommandPreviewCopy::outcomeType(VoiceCommandOutcomeKind kind, InterfaceLanguage language)
{
    switch (kind) {
    case VoiceCommandOutcomeKind::calendarEvent:
        return text(Key::calendar, language);
    case VoiceCommandOutcomeKind::note:
        return text(Key::note, language);
    case VoiceCommandOutcomeKind::reminder:
        return text(Key::reminder, language);
    case VoiceCommandOutcomeKind::task:
        return text(Key::task, language);
    case VoiceCommandOutcomeKind::draft:
        return text(Key::draft, language);
    }
    return text(Key::note, language);
}

QStringList VoiceCommandPreviewCopy::affectedActionKinds(const QStringList& outcomeIDs, const QList<VoiceWorkflowPlanStep>& steps)
{
    QStringList kinds;
    for (const VoiceWorkflowPlanStep& step : steps) {
        const QString named = step.outcomeID ? step.outcomeID->trimmed() : QString();
        if (outcomeIDs.contains(named.isEmpty() ? step.id : named))
            kinds.append(step.kind);
    }
    return kinds;
}

std::optional<VoiceCommandOutcomeKind> VoiceCommandPreviewCopy::outcomeKind(const QString& actionKind)
{
    if (actionKind == QLatin1String("create_calendar_event"))
        return VoiceCommandOutcomeKind::calendarEvent;
    if (actionKind == QLatin1String("create_memo") || actionKind == QLatin1String("create_note")
        || actionKind == QLatin1String("create_page"))
        return VoiceCommandOutcomeKind::note;
    if (actionKind == QLatin1String("create_reminder"))
        return VoiceCommandOutcomeKind::reminder;
    if (actionKind == QLatin1String("create_task"))
        return VoiceCommandOutcomeKind::task;
    if (actionKind == QLatin1String("create_email_draft") || actionKind == QLatin1String("create_reply_draft"))
        return VoiceCommandOutcomeKind::draft;
    return std::nullopt;
}

QString VoiceCommandPreviewCopy::clarificationQuestion(const QString& requestKind, const QString& requestField,
    const QString& itemFieldName, const QStringList& affectedActionKinds, InterfaceLanguage language)
{
    QString question;
    if (requestKind == QLatin1String("destination_choice"))
        question = text(Key::selectApp, language);
    else if (requestField.endsWith(QLatin1String("_target_token")))
        question = text(Key::selectTarget, language);
    else if (itemFieldName == QLatin1String("start_date"))
        question = interface_language::textInRow(language, kAskDate);
    else if (itemFieldName == QLatin1String("start_time") || itemFieldName == QLatin1String("start_datetime"))
        question = interface_language::textInRow(language, kAskStartTime);
    else if (itemFieldName == QLatin1String("end_time") || itemFieldName == QLatin1String("end_datetime")
        || itemFieldName == QLatin1String("duration"))
        question = interface_language::textInRow(language, kAskEndTime);
    else if (itemFieldName == QLatin1String("title"))
        question = interface_language::textInRow(language, kAskTitle);
    else if (itemFieldName == QLatin1String("content"))
        question = interface_language::textInRow(language, kAskContent);
    else
        question = interface_language::textInRow(language, kAskDetail);

    // The kind of item is named only when every affected action creates the same known kind.
    std::optional<VoiceCommandOutcomeKind> shared;
    for (const QString& actionKind : affectedActionKinds) {
        const std::optional<VoiceCommandOutcomeKind> kind = outcomeKind(actionKind);
        if (!kind || (shared && *shared != *kind))
            return question;
        shared = kind;
    }
    if (!shared)
        return question;
    return QStringLiteral("%1 · %2").arg(question, outcomeType(*shared, language));
}

} // namespace venkal
