#include "voice-command-flow/copy/voice_command_preview_copy.h"

#include "app/workflows/voice_workflow_connector_kind.h"
#include "connectors/apple-notes/notes_script_runner.h"
#include "voice-commands/models/capability/voice_command_capability_snapshot.h"
#include "voice-commands/models/capability/voice_command_outcome_availability.h"
#include "voice-commands/models/preview/voice_command_field_value.h"

#include <algorithm>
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
    { "pendingVozudiRidi",
        { "Pending Vozudi Ridi", "Vozudi Ridi pendientes", "Ausstehende Vozudi Ridi", "Vozudi Ridi en attente",
            "Vozudi Ridi pendentes", "待处理 Vozudi Ridi", "保留中の Vozudi Ridi", "대기 중인 Vozudi Ridi" } },
    { "recoveryFailedToOpen",
        { "Could not restore the pending task. Please try again.",
            "No se pudo restaurar la tarea pendiente. Inténtalo de nuevo.",
            "Die ausstehende Aufgabe konnte nicht wiederhergestellt werden. Bitte erneut versuchen.",
            "Impossible de restaurer la tâche en attente. Veuillez réessayer.",
            "Não foi possível restaurar a tarefa pendente. Tente novamente.", "无法恢复待处理任务，请重试。",
            "保留中のタスクを復元できませんでした。もう一度お試しください。", "대기 중인 작업을 복원하지 못했습니다. 다시 시도하세요." } },
    { "noDestinations",
        { "No destinations available", "No hay destinos disponibles", "Keine Ziele verfügbar",
            "Aucune destination disponible", "Nenhum destino disponível", "暂无可用位置", "利用できる場所がありません",
            "사용 가능한 위치 없음" } },
    { "connectionPermissionDenied",
        { "Permission denied", "Permiso denegado", "Zugriff verweigert", "Autorisation refusée", "Permissão negada",
            "未获授权", "許可されていません", "권한 거부됨" } },
    { "connectionFailed",
        { "Connection incomplete", "Conexión incompleta", "Verbindung unvollständig", "Connexion incomplète",
            "Conexão incompleta", "连接未完成", "接続が完了していません", "연결이 완료되지 않음" } },
    { "connectingApp",
        { "Connecting…", "Conectando…", "Wird verbunden…", "Connexion…", "Conectando…", "正在连接…", "接続中…", "연결 중…" } },
    { "openSettings",
        { "Open Settings", "Abrir Ajustes", "Einstellungen öffnen", "Ouvrir les réglages", "Abrir Ajustes", "打开设置",
            "設定を開く", "설정 열기" } },
    { "saveSettings",
        { "Save settings", "Guardar ajustes", "Einstellungen speichern", "Enregistrer les réglages", "Salvar ajustes",
            "保存设置", "設定を保存", "설정 저장" } },
    { "unsupportedRequest",
        { "This request cannot be automated. Copy the complete content.",
            "Esta solicitud no se puede automatizar. Copia el contenido completo.",
            "Diese Anfrage lässt sich nicht automatisieren. Kopiere den vollständigen Inhalt.",
            "Cette demande ne peut pas être automatisée. Copiez le contenu complet.",
            "Esta solicitação não pode ser automatizada. Copie o conteúdo completo.", "此请求不支持自动执行，可复制完整内容",
            "この依頼は自動化できません。内容全体をコピーしてください。", "이 요청은 자동화할 수 없습니다. 전체 내용을 복사하세요." } },
    { "returnToVozudiRidi",
        { "Return to Vozudi Ridi", "Volver a Vozudi Ridi", "Zurück zu Vozudi Ridi", "Revenir à Vozudi Ridi",
            "Voltar ao Vozudi Ridi", "返回 Vozudi Ridi", "Vozudi Ridi に戻る", "Vozudi Ridi로 돌아가기" } },
    { "editRequest",
        { "Edit request", "Editar solicitud", "Anfrage bearbeiten", "Modifier la demande", "Editar solicitação",
            "修改请求", "依頼を編集", "요청 수정" } },
    { "updatePreview",
        { "Update preview", "Actualizar vista previa", "Vorschau aktualisieren", "Mettre à jour l’aperçu",
            "Atualizar pré-visualização", "更新预览", "プレビューを更新", "미리보기 업데이트" } },
    { "checkAndContinue",
        { "Check and continue", "Comprobar y continuar", "Prüfen und fortfahren", "Vérifier et continuer",
            "Verificar e continuar", "检查并继续", "確認して続行", "확인 후 계속" } },
    { "requiredField",
        { "Required", "Obligatorio", "Erforderlich", "Obligatoire", "Obrigatório", "必填", "必須", "필수" } },
    { "invalidField",
        { "Needs correction", "Necesita corrección", "Korrektur nötig", "À corriger", "Precisa de correção", "需修改",
            "修正が必要", "수정 필요" } },
    { "originalInput",
        { "Original input", "Entrada original", "Ursprüngliche Eingabe", "Saisie d’origine", "Entrada original",
            "原始输入", "元の入力", "원래 입력" } },
    { "correctionInput",
        { "Correction input", "Corrección", "Korrektur", "Correction", "Correção", "修正输入", "修正内容", "수정 입력" } },
    { "copyAll",
        { "Copy all", "Copiar todo", "Alles kopieren", "Tout copier", "Copiar tudo", "复制全部", "すべてコピー", "모두 복사" } },
    { "copyContent",
        { "Copy", "Copiar", "Kopieren", "Copier", "Copiar", "复制", "コピー", "복사" } },
    { "copied",
        { "Copied", "Copiado", "Kopiert", "Copié", "Copiado", "已复制", "コピーしました", "복사됨" } },
    { "copyFailed",
        { "Copy failed", "No se pudo copiar", "Kopieren fehlgeschlagen", "Échec de la copie", "Falha ao copiar",
            "复制失败", "コピーに失敗しました", "복사 실패" } },
    { "selectedForCreation",
        { "Select for creation", "Seleccionar para crear", "Zum Erstellen auswählen", "Sélectionner pour créer",
            "Selecionar para criar", "选择创建", "作成対象に選択", "생성할 항목으로 선택" } },
    { "readyOnly",
        { "Select ready items only", "Seleccionar solo los listos", "Nur bereite Elemente auswählen",
            "Sélectionner uniquement les éléments prêts", "Selecionar apenas os prontos", "仅选择可创建项", "作成可能な項目のみ選択",
            "준비된 항목만 선택" } },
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
        { "Create {0} items", "Crear {0} elementos", "{0} Elemente erstellen", "Créer {0} éléments",
            "Criar {0} itens", "创建 {0} 项", "{0}件を作成", "{0}개 생성" } },
    { "missingTime",
        { "Choose a time", "Elige una hora", "Uhrzeit wählen", "Choisir une heure", "Escolha um horário", "请选择时间",
            "時刻を選択", "시간 선택" } },
    { "reconnect",
        { "Reconnect", "Volver a conectar", "Erneut verbinden", "Reconnecter", "Reconectar", "需要重新连接", "再接続",
            "다시 연결" } },
    { "created",
        { "Created", "Creado", "Erstellt", "Créé", "Criado", "已创建", "作成済み", "생성됨" } },
    { "completed",
        { "Completed", "Completado", "Abgeschlossen", "Terminé", "Concluído", "已完成", "完了", "완료됨" } },
    { "failedBeforeWrite",
        { "Not created", "No creado", "Nicht erstellt", "Non créé", "Não criado", "未创建", "未作成", "생성되지 않음" } },
    { "outcomeUnknown",
        { "Unverified", "Sin verificar", "Ungeprüft", "Non vérifié", "Não verificado", "待核实", "未確認", "미확인" } },
    { "outcomeUnknownCheckApp",
        { "Unverified · Check app", "Sin verificar · Ver app", "Ungeprüft · App prüfen", "Non vérifié · Voir l’app",
            "Não verificado · Ver app", "待核实 · 查看 App", "未確認 · Appで確認", "미확인 · 앱 확인" } },
    { "noExplicitIntent",
        { "No clear action found", "No se encontró una acción clara", "Keine klare Aktion", "Aucune action claire",
            "Nenhuma ação clara", "未识别到明确操作", "明確な操作なし", "명확한 작업 없음" } },
    { "needsReview",
        { "One item needs review", "Un elemento necesita revisión", "Ein Element muss geprüft werden",
            "Un élément est à vérifier", "Um item precisa de revisão", "有一项未能识别", "確認が必要な項目が1件あります",
            "검토가 필요한 항목이 하나 있음" } },
    { "incompatibleApp",
        { "This app doesn't support these fields", "Esta app no admite estos campos",
            "Diese App unterstützt diese Felder nicht", "Cette app ne prend pas en charge ces champs",
            "Este app não aceita estes campos", "此 App 不支持这些内容", "このアプリはこれらの項目に対応していません", "이 앱은 이 항목을 지원하지 않음" } },
    { "noAppForKind",
        { "No connected app handles this yet", "Ninguna app conectada admite esto todavía",
            "Noch keine verbundene App unterstützt das", "Aucune app connectée ne gère encore cela",
            "Nenhum app conectado lida com isso ainda", "还没有可处理这类内容的 App", "これを扱える接続済みアプリはまだありません",
            "아직 이를 처리할 연결된 앱이 없음" } },
    { "overLimit",
        { "Up to 10 items per batch. Deselect some or split the list.",
            "Máximo 10 por grupo. Desmarca algunos o divide la lista.",
            "Maximal 10 pro Durchgang. Auswahl reduzieren oder aufteilen.",
            "Maximum 10 par lot. Réduisez la sélection ou divisez la liste.",
            "Até 10 por vez. Desmarque alguns ou divida a lista.", "每次最多创建 10 项；请减少勾选或分批处理",
            "一度に最大10件です。選択を減らすか、分けて作成してください。", "한 번에 최대 10개입니다. 선택을 줄이거나 나누어 만드세요." } },
    { "partiallySupported",
        { "Items need attention", "Hay elementos por resolver", "Einige Elemente sind zu klären",
            "Des éléments sont à vérifier", "Há itens a resolver", "有待处理项", "確認が必要な項目があります", "확인이 필요한 항목이 있음" } },
    { "edit",
        { "Edit", "Editar", "Bearbeiten", "Modifier", "Editar", "编辑", "編集", "편집" } },
    { "remove",
        { "Remove", "Quitar", "Entfernen", "Retirer", "Remover", "移除", "削除", "제거" } },
    { "cancel",
        { "Cancel", "Cancelar", "Abbrechen", "Annuler", "Cancelar", "取消", "キャンセル", "취소" } },
    { "cancelled",
        { "Cancelled", "Cancelado", "Abgebrochen", "Annulé", "Cancelado", "已取消", "キャンセル済み", "취소됨" } },
    { "selectApp",
        { "Choose app", "Elegir app", "App wählen", "Choisir l’app", "Escolher app", "选择 App", "アプリを選択", "앱 선택" } },
    { "appUnavailable",
        { "No app available", "Ninguna app disponible", "Keine App verfügbar", "Aucune app disponible",
            "Nenhum app disponível", "暂无可用 App", "利用できるアプリがありません", "사용 가능한 앱 없음" } },
    { "selectTarget",
        { "Choose location", "Elegir ubicación", "Ort wählen", "Choisir l’emplacement", "Escolher local", "选择位置",
            "場所を選択", "위치 선택" } },
    { "expanded",
        { "Expanded", "Desplegado", "Ausgeklappt", "Développé", "Expandido", "已展开", "展開済み", "펼침" } },
    { "collapsed",
        { "Collapsed", "Contraído", "Eingeklappt", "Réduit", "Recolhido", "已收起", "折りたたみ済み", "접힘" } },
    { "saving",
        { "Saving", "Guardando", "Wird gespeichert", "Enregistrement", "Salvando", "保存中", "保存中", "저장 중" } },
    { "retry",
        { "Retry", "Reintentar", "Erneut versuchen", "Réessayer", "Tentar novamente", "重试", "再試行", "다시 시도" } },
    { "verifyInApp",
        { "Verify", "Verificar", "Prüfen", "Vérifier", "Verificar", "去核对", "確認する", "확인하기" } },
    { "done",
        { "Done", "Listo", "Fertig", "Terminé", "Concluído", "完成", "完了", "완료" } },
    { "connectApp",
        { "Connect app", "Conectar app", "App verbinden", "Connecter l’app", "Conectar app", "连接 App", "アプリを接続",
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
    { "refresh",
        { "Refresh", "Actualizar", "Aktualisieren", "Actualiser", "Atualizar", "刷新", "更新", "새로 고침" } },
    { "confirmationFailed",
        { "Confirmation failed", "Error de confirmación", "Bestätigung fehlgeschlagen", "Échec de la confirmation",
            "Falha na confirmação", "确认失败", "確認に失敗しました", "확인 실패" } },
    { "confirming",
        { "Confirming…", "Confirmando…", "Wird bestätigt…", "Confirmation…", "Confirmando…", "确认中…", "確認中…",
            "확인 중…" } },
    { "waiting",
        { "Waiting", "En espera", "Wartet", "En attente", "Aguardando", "等待中", "待機中", "대기 중" } },
    { "waitingForCheck",
        { "Waiting for check", "Esperando la comprobación", "Wartet auf Prüfung", "En attente de vérification",
            "Aguardando verificação", "等待核验", "確認待ち", "확인 대기 중" } },
    { "creating",
        { "Creating…", "Creando…", "Wird erstellt…", "Création…", "Criando…", "创建中…", "作成中…", "생성 중…" } },
    { "creatingAndChecking",
        { "Creating and checking…", "Creando y comprobando…", "Wird erstellt und geprüft…",
            "Création et vérification…", "Criando e verificando…", "创建并核对中…", "作成して確認中…", "생성 및 확인 중…" } },
    { "checking",
        { "Checking…", "Comprobando…", "Wird geprüft…", "Vérification…", "Verificando…", "核对中…", "確認中…", "확인 중…" } },
    { "unclearIntent",
        { "Unclear intent", "Intención poco clara", "Absicht unklar", "Intention peu claire", "Intenção pouco clara",
            "这项意图不明确", "意図が不明確です", "의도가 불분명함" } },
    { "confirmationUnknown",
        { "Confirmation pending", "Confirmación pendiente", "Bestätigung ausstehend", "Confirmation en attente",
            "Confirmação pendente", "确认待核实", "確認待ち", "확인 대기 중" } },
    { "previewStale",
        { "Preview expired", "Vista previa caducada", "Vorschau abgelaufen", "Aperçu expiré",
            "Pré-visualização expirada", "预览已过期", "プレビューの期限切れ", "미리 보기 만료" } },
    { "confirmationExpired",
        { "Confirmation expired", "Confirmación caducada", "Bestätigung abgelaufen", "Confirmation expirée",
            "Confirmação expirada", "确认已过期", "確認の期限切れ", "확인 만료" } },
    { "confirmationSaveFailed",
        { "Progress not saved", "Progreso no guardado", "Fortschritt nicht gespeichert",
            "Progression non enregistrée", "Progresso não salvo", "进度未保存", "進行状況を保存できませんでした", "진행 상황이 저장되지 않음" } },
    { "confirmationInvalid",
        { "Invalid confirmation", "Confirmación no válida", "Ungültige Bestätigung", "Confirmation non valide",
            "Confirmação inválida", "确认无效", "無効な確認", "잘못된 확인" } },
    { "draftSaveFailed",
        { "Changes not saved", "Cambios no guardados", "Änderungen nicht gespeichert",
            "Modifications non enregistrées", "Alterações não salvas", "更改未保存", "変更を保存できませんでした", "변경 사항이 저장되지 않음" } },
    { "retrySave",
        { "Retry save", "Reintentar guardado", "Speichern wiederholen", "Réessayer l’enregistrement",
            "Tentar salvar novamente", "重试保存", "保存を再試行", "저장 다시 시도" } },
    { "creationFailed",
        { "Creation failed", "Error al crear", "Erstellen fehlgeschlagen", "Échec de la création", "Falha na criação",
            "创建失败", "作成に失敗しました", "생성 실패" } },
    { "connectedApp",
        { "Connected app", "App conectada", "Verbundene App", "App connectée", "App conectado", "已连接 App", "接続済みアプリ",
            "연결된 앱" } },
    { "skipItem",
        { "Exclude", "Excluir", "Ausschließen", "Exclure", "Excluir", "不创建", "除外", "제외" } },
    { "returnToPreview",
        { "Save and return to preview", "Guardar y volver a la vista previa", "Speichern und zur Vorschau zurück",
            "Enregistrer et revenir à l’aperçu", "Salvar e voltar à pré-visualização", "保存并返回预览", "保存してプレビューに戻る",
            "저장하고 미리보기로 돌아가기" } },
    { "connectionRecoveryFailed",
        { "Connection not updated", "Conexión no actualizada", "Verbindung nicht aktualisiert",
            "Connexion non mise à jour", "Conexão não atualizada", "连接未更新", "接続を更新できませんでした", "연결이 업데이트되지 않음" } },
    { "connectionRecoveryHint",
        { "Return to this preview after connecting, then confirm creation.",
            "Vuelve a esta vista previa tras conectar y confirma la creación.",
            "Kehre nach dem Verbinden zu dieser Vorschau zurück und bestätige dann das Erstellen.",
            "Revenez à cet aperçu après la connexion, puis confirmez la création.",
            "Volte a esta pré-visualização depois de conectar e confirme a criação.", "连接后返回此预览，再由你确认创建。",
            "接続後にこのプレビューに戻り、作成を確定してください。", "연결한 후 이 미리보기로 돌아와 생성을 확인하세요." } },
    { "calendar",
        { "Calendar", "Calendario", "Kalender", "Calendrier", "Calendário", "日程", "カレンダー", "캘린더" } },
    { "note",
        { "Note", "Nota", "Notiz", "Note", "Nota", "笔记", "メモ", "메모" } },
    { "reminder",
        { "Reminder", "Recordatorio", "Erinnerung", "Rappel", "Lembrete", "提醒", "リマインダー", "미리 알림" } },
    { "task",
        { "Task", "Tarea", "Aufgabe", "Tâche", "Tarefa", "任务", "タスク", "작업" } },
    { "draft",
        { "Draft", "Borrador", "Entwurf", "Brouillon", "Rascunho", "草稿", "下書き", "초안" } },
    { "title",
        { "Title", "Título", "Titel", "Titre", "Título", "标题", "タイトル", "제목" } },
    { "subject",
        { "Subject", "Asunto", "Betreff", "Objet", "Assunto", "主题", "件名", "주제" } },
    { "start",
        { "Start", "Inicio", "Beginn", "Début", "Início", "开始", "開始", "시작" } },
    { "end",
        { "End", "Fin", "Ende", "Fin", "Fim", "结束", "終了", "종료" } },
    { "timezone",
        { "Time zone", "Zona horaria", "Zeitzone", "Fuseau horaire", "Fuso horário", "时区", "タイムゾーン", "시간대" } },
    { "location",
        { "Location", "Ubicación", "Ort", "Lieu", "Local", "地点", "場所", "장소" } },
    { "notes",
        { "Notes", "Notas", "Notizen", "Remarques", "Observações", "备注", "メモ欄", "메모" } },
    { "body",
        { "Content", "Contenido", "Inhalt", "Contenu", "Conteúdo", "内容", "内容", "내용" } },
    { "tags",
        { "Tags", "Etiquetas", "Tags", "Étiquettes", "Etiquetas", "标签", "タグ", "태그" } },
    { "item",
        { "Item", "Elemento", "Eintrag", "Élément", "Item", "事项", "項目", "항목" } },
    { "due",
        { "Due", "Vence", "Fällig", "Échéance", "Prazo", "截止时间", "期限", "마감" } },
    { "priority",
        { "Priority", "Prioridad", "Priorität", "Priorité", "Prioridade", "优先级", "優先度", "우선순위" } },
    { "recipients",
        { "Recipients", "Destinatarios", "Empfänger", "Destinataires", "Destinatários", "收件人", "宛先", "받는 사람" } },
    { "cc",
        { "Cc", "Cc", "Cc", "Cc", "Cc", "抄送", "Cc", "참조" } },
    { "bcc",
        { "Bcc", "Cco", "Bcc", "Cci", "Cco", "密送", "Bcc", "숨은 참조" } },
    { "reviewEmailAddresses",
        { "Enter email addresses (up to 64 recipients total)",
            "Introduce direcciones de correo (hasta 64 destinatarios en total)",
            "E-Mail-Adressen eingeben (insgesamt bis zu 64 Empfänger)",
            "Saisissez des adresses e-mail (64 destinataires au total)",
            "Insira endereços de e-mail (até 64 destinatários no total)", "请填写邮箱地址，收件人总计不超过 64 个",
            "メールアドレスを入力してください（宛先は合計64件まで）", "이메일 주소를 입력하세요(받는 사람 총 64명까지)" } },
    { "mailAccount",
        { "Mail account", "Cuenta de correo", "E-Mail-Konto", "Compte de messagerie", "Conta de e-mail", "邮件账户",
            "メールアカウント", "메일 계정" } },
    { "selectMailAccount",
        { "Choose mail account", "Elegir cuenta de correo", "E-Mail-Konto wählen", "Choisir le compte de messagerie",
            "Escolher conta de e-mail", "选择邮件账户", "メールアカウントを選択", "메일 계정 선택" } },
    { "createDraft",
        { "Create draft", "Crear borrador", "Entwurf erstellen", "Créer un brouillon", "Criar rascunho", "创建草稿",
            "下書きを作成", "초안 만들기" } },
    { "copyEmail",
        { "Copy email", "Copiar correo", "E-Mail kopieren", "Copier l’e-mail", "Copiar e-mail", "复制邮件", "メールをコピー",
            "이메일 복사" } },
    { "mailAccepted",
        { "Saved to Drafts", "Guardado en Borradores", "In Entwürfe gespeichert", "Enregistré dans Brouillons",
            "Salvo em Rascunhos", "已存入草稿箱", "下書きに保存しました", "임시 보관함에 저장됨" } },
    { "mailNeedsReview",
        { "Draft save status unknown", "No se sabe si el borrador se guardó", "Speicherstatus des Entwurfs unbekannt",
            "Enregistrement du brouillon incertain", "Não se sabe se o rascunho foi salvo", "草稿保存结果不确定",
            "下書きの保存状況が不明です", "초안 저장 여부를 알 수 없음" } },
    { "openAppleMail",
        { "Open draft", "Abrir borrador", "Entwurf öffnen", "Ouvrir le brouillon", "Abrir rascunho", "打开草稿", "下書きを開く",
            "초안 열기" } },
    { "openingAppleMail",
        { "Opening…", "Abriendo…", "Wird geöffnet…", "Ouverture…", "Abrindo…", "正在打开…", "開いています…", "여는 중…" } },
    { "openMailFailed",
        { "Could not open the draft", "No se pudo abrir el borrador", "Entwurf konnte nicht geöffnet werden",
            "Impossible d’ouvrir le brouillon", "Não foi possível abrir o rascunho", "无法打开草稿", "下書きを開けませんでした",
            "초안을 열 수 없음" } },
    { "mailConnectionHint",
        { "Set up a mail account and check that Venkal can write to the mail Drafts folder.",
            "Configura una cuenta de correo y comprueba que Venkal pueda escribir en la carpeta Borradores.",
            "Richte ein E-Mail-Konto ein und prüfe, ob Venkal in den Ordner „Entwürfe“ schreiben darf.",
            "Configurez un compte de messagerie et vérifiez que Venkal peut écrire dans le dossier Brouillons.",
            "Configure uma conta de e-mail e verifique se o Venkal pode gravar na pasta Rascunhos.",
            "请设置邮件账户，并确认 Venkal 可以写入邮件的草稿文件夹。", "メールアカウントを設定し、Venkal がメールの下書きフォルダーに書き込めることを確認してください。",
            "메일 계정을 설정하고 Venkal이 메일 임시 보관함 폴더에 쓸 수 있는지 확인하세요." } },
    { "mailDraftExample",
        { "Create a mail draft: the review is ready. Do not send it.",
            "Crea un borrador de correo: la revisión está lista. No lo envíes.",
            "Erstelle einen E-Mail-Entwurf: Die Prüfung ist fertig. Nicht senden.",
            "Crée un brouillon d’e-mail : la relecture est prête. Ne l’envoie pas.",
            "Crie um rascunho de e-mail: a revisão está pronta. Não envie.", "创建邮件草稿：评审已准备好。不要发送。",
            "メールの下書きを作成：レビューの準備ができました。送信しないでください。", "메일 초안 만들기: 검토가 준비되었습니다. 보내지 마세요." } },
    { "mailNoAccount",
        { "Set up or enable a mail account, then check again.",
            "Configura o activa una cuenta de correo y vuelve a comprobar.",
            "E-Mail-Konto einrichten oder aktivieren und erneut prüfen.",
            "Configurez ou activez un compte de messagerie, puis vérifiez à nouveau.",
            "Configure ou ative uma conta de e-mail e verifique novamente.", "请配置或启用邮件账户，然后重新检查。",
            "メールアカウントを設定または有効にしてから、再確認してください。", "메일 계정을 설정하거나 활성화한 후 다시 확인하세요." } },
    { "mailPermissionDenied",
        { "Make sure Venkal can write to the mail Drafts folder, then check again.",
            "Asegúrate de que Venkal pueda escribir en la carpeta Borradores y vuelve a comprobar.",
            "Sicherstellen, dass Venkal in den Ordner „Entwürfe“ schreiben darf, und erneut prüfen.",
            "Vérifiez que Venkal peut écrire dans le dossier Brouillons, puis vérifiez à nouveau.",
            "Garanta que o Venkal possa gravar na pasta Rascunhos e verifique novamente.",
            "请确认 Venkal 可以写入邮件的草稿文件夹，然后重新检查。", "Venkal がメールの下書きフォルダーに書き込めることを確認してから、再確認してください。",
            "Venkal이 메일 임시 보관함 폴더에 쓸 수 있는지 확인한 후 다시 확인하세요." } },
    { "mailUnavailable",
        { "Check that the mail Drafts folder exists, then retry the connection check.",
            "Comprueba que exista la carpeta Borradores y vuelve a probar la conexión.",
            "Prüfen, ob der Ordner „Entwürfe“ existiert, und die Verbindungsprüfung wiederholen.",
            "Vérifiez que le dossier Brouillons existe, puis relancez la vérification de connexion.",
            "Verifique se a pasta Rascunhos existe e tente a verificação de conexão novamente.",
            "请确认邮件的草稿文件夹存在，然后重试连接检查。", "メールの下書きフォルダーがあることを確認してから、接続チェックを再試行してください。",
            "메일 임시 보관함 폴더가 있는지 확인한 후 연결 확인을 다시 시도하세요." } },
    { "targetDefaults",
        { "Target defaults", "Destinos predeterminados", "Standardziele", "Cibles par défaut", "Destinos padrão",
            "目标偏好", "既定の宛先", "기본 대상" } },
    { "saveTargetDefault",
        { "Use this target by default", "Usar este destino por defecto", "Dieses Ziel standardmäßig verwenden",
            "Utiliser cette cible par défaut", "Usar este destino por padrão", "默认使用此目标", "この宛先を既定で使用",
            "이 대상을 기본으로 사용" } },
    { "clearTargetDefault",
        { "Clear this default", "Quitar este predeterminado", "Diese Vorgabe entfernen",
            "Effacer ce choix par défaut", "Limpar este padrão", "清除此偏好", "この既定を解除", "이 기본값 지우기" } },
    { "unsupportedRelationship",
        { "Condition needs review", "La condición necesita revisión", "Bedingung prüfen", "Condition à vérifier",
            "A condição precisa de revisão", "条件待修改", "条件の確認が必要です", "조건 검토 필요" } },
    { "chooseDate",
        { "Choose a date", "Elige una fecha", "Datum wählen", "Choisir une date", "Escolha uma data", "选择日期", "日付を選択",
            "날짜 선택" } },
    { "customDate",
        { "Another date…", "Otra fecha…", "Anderes Datum…", "Autre date…", "Outra data…", "其他日期…", "別の日付…",
            "다른 날짜…" } },
    { "useDate",
        { "Use date", "Usar fecha", "Datum verwenden", "Utiliser la date", "Usar data", "使用日期", "日付を使用",
            "날짜 사용" } },
    { "openMailNoApplication",
        { "The desktop has no application for mail messages. Install a mail program, such as Evolution, then try again.",
            "El escritorio no tiene ninguna aplicación para mensajes de correo. Instala un programa de correo, como Evolution, y vuelve a intentarlo.",
            "Der Desktop hat keine Anwendung für E-Mail-Nachrichten. Installiere ein E-Mail-Programm wie Evolution und versuche es erneut.",
            "Le bureau n’a aucune application pour les messages électroniques. Installez un logiciel de messagerie, comme Evolution, puis réessayez.",
            "A área de trabalho não tem nenhum aplicativo para mensagens de e-mail. Instale um programa de e-mail, como o Evolution, e tente novamente.",
            "桌面没有可打开邮件的应用。请安装一个邮件程序（例如 Evolution），然后重试。",
            "デスクトップにメールを開くアプリケーションがありません。Evolution などのメールソフトをインストールしてから、もう一度お試しください。",
            "데스크톱에 메일 메시지를 여는 응용 프로그램이 없습니다. Evolution 같은 메일 프로그램을 설치한 뒤 다시 시도하세요." } },
    { "openMailNoSavedDraft",
        { "The saved draft is no longer in the Drafts folder.", "El borrador guardado ya no está en la carpeta Borradores.",
            "Der gespeicherte Entwurf ist nicht mehr im Ordner „Entwürfe“.", "Le brouillon enregistré n’est plus dans le dossier Brouillons.",
            "O rascunho salvo já não está na pasta Rascunhos.", "已保存的草稿已不在草稿文件夹中。",
            "保存した下書きが下書きフォルダーにありません。", "저장한 초안이 더 이상 임시 보관함 폴더에 없습니다." } },
};

static_assert(std::size(kTable) == std::size_t(Key::openMailNoSavedDraft) + 1, "one entry per key, in the keys' order");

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

QString VoiceCommandPreviewCopy::preferenceContext(VoiceCommandPreferenceContext context, InterfaceLanguage language)
{
    static constexpr Row kGeneral { "General", "General", "Allgemein", "Général", "Geral", "通用", "一般", "일반" };
    static constexpr Row kWork { "Work", "Trabajo", "Arbeit", "Travail", "Trabalho", "工作", "仕事", "업무" };
    static constexpr Row kPersonal { "Personal", "Personal", "Privat", "Personnel", "Pessoal", "个人", "個人", "개인" };
    switch (context) {
    case VoiceCommandPreferenceContext::default_:
        return interface_language::textInRow(language, kGeneral);
    case VoiceCommandPreferenceContext::work:
        return interface_language::textInRow(language, kWork);
    case VoiceCommandPreferenceContext::personal:
        return interface_language::textInRow(language, kPersonal);
    }
    return interface_language::textInRow(language, kGeneral);
}

QString VoiceCommandPreviewCopy::appName(const QString& connectorID, const QString& displayNameKey, InterfaceLanguage language,
    const std::optional<QString>& localDisplayName)
{
    Q_UNUSED(displayNameKey);
    // The desktop's mail drafts, notes, task lists and calendar, named as everywhere else.
    static const std::pair<const char*, VoiceWorkflowConnectorKind> kDesktopApps[] = {
        { "apple_mail", VoiceWorkflowConnectorKind::appleMail },
        { "apple_calendar", VoiceWorkflowConnectorKind::appleCalendar },
        { "apple_notes", VoiceWorkflowConnectorKind::appleNotes },
        { "apple_reminders", VoiceWorkflowConnectorKind::appleReminders },
    };
    for (const auto& [id, kind] : kDesktopApps) {
        if (connectorID == QLatin1String(id))
            return voiceWorkflowTitle(kind, language);
    }
    static const std::pair<const char*, const char*> kNamedServices[] = {
        { "notion", "Notion" }, { "obsidian", "Obsidian" }, { "flomo", "flomo" } };
    for (const auto& [id, name] : kNamedServices) {
        if (connectorID == QLatin1String(id))
            return QString::fromLatin1(name);
    }
    if (localDisplayName) {
        const QString trimmed = localDisplayName->trimmed();
        if (!trimmed.isEmpty())
            return trimmed;
    }
    return text(Key::selectApp, language);
}

namespace {

// One text around a name: what comes before it and what after, per language.
struct Around {
    const char* before;
    const char* after;
};
using AroundRow = std::array<Around, 8>;

QString placed(const AroundRow& row, const QString& name, InterfaceLanguage language)
{
    const Around& form = row[std::size_t(language)];
    return QString::fromUtf8(form.before) + name + QString::fromUtf8(form.after);
}

} // namespace

QString VoiceCommandPreviewCopy::connectAppNamed(const QString& name, InterfaceLanguage language)
{
    static constexpr AroundRow kConnect { { { "Connect ", "" }, { "Conectar ", "" }, { "", " verbinden" }, { "Connecter ", "" },
        { "Conectar ", "" }, { "连接 ", "" }, { "", " に接続" }, { "", " 연결" } } };
    return placed(kConnect, name, language);
}

QString VoiceCommandPreviewCopy::editField(const QString& label, InterfaceLanguage language)
{
    static constexpr AroundRow kEdit { { { "Edit ", "" }, { "Editar ", "" }, { "", " bearbeiten" }, { "Modifier ", "" },
        { "Editar ", "" }, { "编辑", "" }, { "", "を編集" }, { "", " 편집" } } };
    return placed(kEdit, label, language);
}

QString VoiceCommandPreviewCopy::acceptedStatus(const QString& connectorID, const QString& evidenceKind, InterfaceLanguage language)
{
    if (connectorID == QLatin1String("apple_mail"))
        return text(Key::mailAccepted, language);
    // The line says where to look. The desktop's notes are looked at in the notes application,
    // which the note's destination names too ("Unfiled Notes · Gnote"); the kind's own word
    // ("Notes") names no application to open.
    const QString app = connectorID == QLatin1String("apple_notes") ? DesktopNotesIdentifiers::accountName()
                                                                   : appName(connectorID, QString(), language);
    const bool unnamed = app == text(Key::selectApp, language);
    const bool submitted = evidenceKind == QLatin1String("provider_accepted");
    static constexpr AroundRow kSubmittedTo { { { "Submitted to ", "" }, { "Enviado a ", "" }, { "An ", " übermittelt" },
        { "Envoyé à ", "" }, { "Enviado ao ", "" }, { "已提交至 ", "" }, { "", "に送信済み" }, { "", "에 제출됨" } } };
    static constexpr Row kSubmitted { "Submitted", "Enviado", "Übermittelt", "Envoyé", "Enviado", "已提交", "送信済み", "제출됨" };
    static constexpr AroundRow kSentCheck { { { "Sent · check ", "" }, { "Enviado · revisa ", "" },
        { "Gesendet · in ", " prüfen" }, { "Envoyé · vérifiez ", "" }, { "Enviado · verifique o ", "" },
        { "已发出 · 请在 ", " 中查看" }, { "送信済み · ", "で確認" }, { "전송됨 · ", "에서 확인" } } };
    static constexpr Row kSentCheckApp { "Sent · check the app", "Enviado · revisa la app", "Gesendet · in der App prüfen",
        "Envoyé · vérifiez l’app", "Enviado · verifique o app", "已发出 · 请在目标 App 中查看", "送信済み · アプリで確認",
        "전송됨 · 앱에서 확인" };
    if (submitted)
        return unnamed ? interface_language::textInRow(language, kSubmitted) : placed(kSubmittedTo, app, language);
    return unnamed ? interface_language::textInRow(language, kSentCheckApp) : placed(kSentCheck, app, language);
}

std::optional<VoiceCommandPreviewCopy::Key> VoiceCommandPreviewCopy::availabilityStatusKey(
    VoiceCommandCapabilityAvailability availability)
{
    using Availability = VoiceCommandCapabilityAvailability;
    switch (availability) {
    case Availability::ready:
        return std::nullopt;
    case Availability::connectRequired:
        return Key::appUnavailable;
    case Availability::setupRequired:
        return Key::needsReview;
    case Availability::permissionRequired:
    case Availability::reconnectRequired:
    case Availability::stale:
        return Key::reconnect;
    case Availability::chooseTarget:
        return Key::selectTarget;
    case Availability::temporarilyUnavailable:
        return Key::retry;
    case Availability::notSupported:
        return Key::noAppForKind;
    case Availability::cancelled:
        return Key::cancelled;
    }
    return std::nullopt;
}

std::optional<VoiceCommandPreviewCopy::Key> VoiceCommandPreviewCopy::semanticStatusKey(const VoiceCommandOutcomeValidation& validation)
{
    if (validation.state == VoiceCommandValidationState::ready)
        return std::nullopt;
    const QStringList& invalid = validation.invalidFields;
    const QStringList& missing = validation.missingFields;
    if (invalid.contains(QStringLiteral("execution_relationship")))
        return Key::unsupportedRelationship;
    if (missing.contains(QStringLiteral("start")) || missing.contains(QStringLiteral("end")))
        return Key::missingTime;
    for (const char* field : { "populated_field_not_supported", "outcome_kind_not_supported", "connector_projection_not_declared" }) {
        if (invalid.contains(QLatin1String(field)))
            return Key::incompatibleApp;
    }
    if (!missing.isEmpty())
        return Key::needsReview;
    if (invalid.isEmpty())
        return validation.state == VoiceCommandValidationState::cancelled ? Key::cancelled : Key::needsReview;
    const bool addressesOnly = std::all_of(invalid.cbegin(), invalid.cend(), [](const QString& field) {
        return field == QLatin1String("recipients") || field == QLatin1String("cc") || field == QLatin1String("bcc");
    });
    return addressesOnly ? Key::reviewEmailAddresses : Key::needsReview;
}

QString VoiceCommandPreviewCopy::createdCountdown(qint64 seconds, InterfaceLanguage language)
{
    static constexpr Row kWord { "Created", "Creado", "Erstellt", "Créé", "Criado", "已创建", "作成済み", "생성됨" };
    static constexpr Row kUnit { "s", "s", "s", "s", "s", "秒", "秒", "초" };
    // A space before the bracket in the Latin scripts and Korean; the full-width brackets of
    // Chinese and Japanese carry their own.
    static constexpr Row kOpen { " (", " (", " (", " (", " (", "（", "（", " (" };
    static constexpr Row kClose { ")", ")", ")", ")", ")", "）", "）", ")" };
    return interface_language::textInRow(language, kWord) + interface_language::textInRow(language, kOpen)
        + QString::number(std::max<qint64>(seconds, 0)) + interface_language::textInRow(language, kUnit)
        + interface_language::textInRow(language, kClose);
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
