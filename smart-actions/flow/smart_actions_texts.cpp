#include "smart-actions/flow/smart_actions_texts.h"

namespace venkal::smart_actions_texts {

using interface_language::localized;
using interface_language::textInRow;

QString benchmarkRecordingRefusal(InterfaceLanguage language, const QString& agentName)
{
    return localized(language, QStringLiteral("请先结束 Benchmark 录音，再使用") + agentName + QStringLiteral("。"),
        QStringLiteral("Finish the benchmark recording before using ") + agentName + QStringLiteral("."));
}

QString recordingRefusal(InterfaceLanguage language, const QString& agentName)
{
    return localized(language, QStringLiteral("请先结束当前录音，再使用") + agentName + QStringLiteral("。"),
        QStringLiteral("Finish the current recording before using ") + agentName + QStringLiteral("."));
}

QString recordingInProgressTitle(InterfaceLanguage language)
{
    return localized(language, QStringLiteral("仍在录音中"), QStringLiteral("Recording is still in progress."));
}

QString recordingInProgressDetail(InterfaceLanguage language, const QString& agentName)
{
    return localized(language, QStringLiteral("请先结束当前录音，再触发") + agentName + QStringLiteral("。"),
        QStringLiteral("Stop the current recording before triggering ") + agentName + QStringLiteral("."));
}

QString readingSelectedText(InterfaceLanguage language)
{
    return localized(language, QStringLiteral("正在读取选中文本…"), QStringLiteral("Reading selected text..."));
}

QString keepSelectionHint(InterfaceLanguage language)
{
    return localized(language, QStringLiteral("保持原应用选区不变。"), QStringLiteral("Keep the source selection active."));
}

QString typeOrImportStatus(InterfaceLanguage language)
{
    return textInRow(language,
        { "Type or import the content to process.", "Escribe o importa el contenido que quieres procesar.",
            "Gib den zu verarbeitenden Inhalt ein oder importiere ihn.", "Saisissez ou importez le contenu à traiter.",
            "Digite ou importe o conteúdo que deseja processar.", "请输入或导入要处理的内容。",
            "処理する内容を入力するか、ファイルを読み込んでください。", "처리할 내용을 입력하거나 파일을 가져오세요." });
}

QString typeContentPlaceholder(InterfaceLanguage language)
{
    return textInRow(language,
        { "Type the content to process", "Escribe el contenido que quieres procesar", "Zu verarbeitenden Inhalt eingeben",
            "Saisissez le contenu à traiter", "Digite o conteúdo que deseja processar", "输入要处理的内容",
            "処理する内容を入力", "처리할 내용 입력" });
}

// This desktop's switch is the assistive technologies of the session, not a permission.
QString noAssistiveTechnologiesHint(InterfaceLanguage language)
{
    return textInRow(language,
        { "You can still type or import a file while assistive technologies are off.",
            "Aunque las tecnologías de asistencia estén desactivadas, puedes escribir o importar un archivo.",
            "Auch wenn die unterstützenden Technologien aus sind, kannst du Text eingeben oder eine Datei importieren.",
            "Même si les technologies d’assistance sont désactivées, vous pouvez saisir du texte ou importer un fichier.",
            "Mesmo com as tecnologias de apoio desativadas, você pode digitar ou importar um arquivo.",
            "辅助技术未开启时仍可手动输入或导入文件。", "支援技術がオフでも、手入力またはファイルの読み込みができます。",
            "보조 기술이 꺼져 있어도 직접 입력하거나 파일을 가져올 수 있습니다." });
}

QString pendingReviewRefusal(InterfaceLanguage language)
{
    return textInRow(language,
        { "Finish or cancel the pending Zuviz Arazer first.", "Completa o cancela primero la acción IA pendiente.",
            "Schließe zuerst die ausstehende KI-Aktion ab oder brich sie ab.",
            "Terminez ou annulez d’abord l’action IA en attente.", "Conclua ou cancele primeiro a ação IA pendente.",
            "请先完成或取消当前智能操作。", "保留中のAIアクションを完了またはキャンセルしてください。",
            "대기 중인 스마트 액션을 완료하거나 취소하세요." });
}

QString busyRefusal(InterfaceLanguage language)
{
    return localized(
        language, QStringLiteral("请等待当前任务完成。"), QStringLiteral("Please wait for the current operation to finish."));
}

QString noSelectionFound(InterfaceLanguage language)
{
    return localized(language, QStringLiteral("未检测到选中文本。请直接在状态栏里输入要处理的内容。"),
        QStringLiteral("No selected text found. Type the text you want to process in the HUD."));
}

QString textCaptured(InterfaceLanguage language)
{
    return localized(
        language, QStringLiteral("已捕获待处理文本。点选动作即可执行。"), QStringLiteral("Text captured. Choose an action to run it."));
}

QString noActionAvailable(InterfaceLanguage language)
{
    return localized(language, QStringLiteral("当前没有可用的智能操作，请先前往设置启用一个操作。"),
        QStringLiteral("No Zuviz Arazer is available. Enable one in Settings first."));
}

QString typeOrSelectPlaceholder(InterfaceLanguage language)
{
    return textInRow(language,
        { "Type or select the text you want to process", "Escribe o selecciona el texto que quieres procesar",
            "Text eingeben oder auswählen", "Saisissez ou sélectionnez le texte à traiter",
            "Digite ou selecione o texto para processar", "输入或选中想要处理的文本", "処理するテキストを入力または選択",
            "처리할 텍스트를 입력하거나 선택하세요" });
}

QString previousTaskRunning(InterfaceLanguage language)
{
    return localized(language, QStringLiteral("正在处理上一个任务。"), QStringLiteral("A previous task is still running."));
}

QString readingPleaseWait(InterfaceLanguage language)
{
    return localized(
        language, QStringLiteral("正在读取选中文本，请稍候。"), QStringLiteral("Reading selected text. Please wait."));
}

QString typeSomeTextFirst(InterfaceLanguage language)
{
    return localized(language, QStringLiteral("请先输入内容，或选中要处理的文本。"),
        QStringLiteral("Type some text first, or select the text you want to process."));
}

QString addTextHint(InterfaceLanguage language)
{
    return localized(language, QStringLiteral("输入内容后点选动作执行。"), QStringLiteral("Add text, then choose an action."));
}

QString lengthLimit(InterfaceLanguage language, int limit)
{
    const QString number = QString::number(limit);
    return localized(language, QStringLiteral("当前动作最多处理 ") + number + QStringLiteral(" 个字符，请缩短内容后重试。"),
        QStringLiteral("This action supports up to ") + number
            + QStringLiteral(" characters. Shorten the content and try again."));
}

QString customActionLimit(InterfaceLanguage language)
{
    return localized(language, QStringLiteral("此动作最多处理 20000 个字符。"),
        QStringLiteral("This action supports up to 20,000 characters."));
}

QString processingStatus(InterfaceLanguage language, ExpressionAgentMode mode, const QString& agentName)
{
    switch (mode) {
    case ExpressionAgentMode::polish:
        return localized(language, QStringLiteral("正在用 ") + agentName + QStringLiteral(" 润色..."),
            QStringLiteral("Polishing with ") + agentName + QStringLiteral("..."));
    case ExpressionAgentMode::translate:
        return localized(language, QStringLiteral("正在用 ") + agentName + QStringLiteral(" 翻译..."),
            QStringLiteral("Translating with ") + agentName + QStringLiteral("..."));
    case ExpressionAgentMode::smartProcessing:
        return localized(language, QStringLiteral("正在用 ") + agentName + QStringLiteral(" 处理..."),
            QStringLiteral("Processing with ") + agentName + QStringLiteral("..."));
    case ExpressionAgentMode::workflow:
        return localized(language, QStringLiteral("转写中"), QStringLiteral("Transcribing"));
    case ExpressionAgentMode::reply:
    case ExpressionAgentMode::write:
        break;
    }
    return localized(language, QStringLiteral("正在处理..."), QStringLiteral("Processing..."));
}

QString running(InterfaceLanguage language, const QString& actionTitle, const QString& agentName)
{
    return localized(language, QStringLiteral("正在用 ") + agentName + QStringLiteral(" 执行") + actionTitle + QStringLiteral("..."),
        QStringLiteral("Running ") + actionTitle + QStringLiteral(" with ") + agentName + QStringLiteral("..."));
}

QString readyToCopy(InterfaceLanguage language, const QString& agentName)
{
    return localized(language, agentName + QStringLiteral("已完成，可直接复制。"), agentName + QStringLiteral(" is ready to copy."));
}

QString resultCopied(InterfaceLanguage language, const QString& agentName)
{
    return localized(language, QStringLiteral("已复制") + agentName + QStringLiteral("结果。"), agentName + QStringLiteral(" copied."));
}

QString runFailed(InterfaceLanguage language, const QString& agentName, const QString& message)
{
    return localized(language, agentName + QStringLiteral("失败：") + message, agentName + QStringLiteral(" failed: ") + message);
}

QString runFailedTitle(InterfaceLanguage language, const QString& agentName)
{
    return localized(language, agentName + QStringLiteral("失败"), agentName + QStringLiteral(" failed."));
}

QString copyFailed(InterfaceLanguage language)
{
    return localized(language, QStringLiteral("复制失败，请重试。"), QStringLiteral("Couldn't copy the result. Please try again."));
}

QString missingVoiceContent(InterfaceLanguage language)
{
    return textInRow(language,
        { "Select, type, or import content first. Use Vozudi Ridi to create a task from scratch.",
            "Primero selecciona, escribe o importa contenido. Usa Vozudi Ridi para crear una tarea desde cero.",
            "Wähle, tippe oder importiere zuerst einen Inhalt. Verwende Vozudi Ridi, um eine Aufgabe von Grund auf neu zu "
            "erstellen.",
            "Commencez par sélectionner, saisir ou importer du contenu. Utilisez Vozudi Ridi pour créer une tâche à partir "
            "de zéro.",
            "Primeiro, selecione, escreva ou importe conteúdo. Use o Vozudi Ridi para criar uma tarefa de raiz.",
            "请先选择、输入或导入要处理的内容。需要从零创建任务时，请使用 Vozudi Ridi。",
            "まず、処理する内容を選択、入力、または読み込んでください。新しいタスクを一から作成するには、Vozudi Ridi "
            "を使用してください。",
            "먼저 처리할 콘텐츠를 선택하거나 입력하거나 가져오세요. 새 작업을 처음부터 만들려면 Vozudi Ridi를 사용하세요." });
}

QString voiceInstructionLimit(InterfaceLanguage language)
{
    return localized(language, QStringLiteral("语音操作最多处理 50000 个字符，请缩短内容后重试。"),
        QStringLiteral("Voice instructions support up to 50,000 characters. Shorten the content and try again."));
}

QString preparingMicrophone(InterfaceLanguage language)
{
    return textInRow(language,
        { "Preparing the microphone.", "Preparando el micrófono.", "Mikrofon wird vorbereitet.",
            "Préparation du microphone.", "Preparando o microfone.", "正在准备麦克风。", "マイクを準備しています。",
            "마이크를 준비하고 있습니다." });
}

QString pickerTitle(InterfaceLanguage language)
{
    return textInRow(language,
        { "Choose a file", "Elegir archivo", "Datei auswählen", "Choisir un fichier", "Escolher arquivo",
            "选择要处理的文件", "処理するファイルを選択", "처리할 파일 선택" });
}

QString pickerPrompt(InterfaceLanguage language)
{
    return textInRow(language, { "Choose", "Elegir", "Wählen", "Choisir", "Escolher", "选择", "選択", "선택" });
}

QString pickerMessage(InterfaceLanguage language)
{
    return textInRow(language,
        { "Supports PDF, TXT, and image files up to 5MB.", "PDF, TXT e imágenes de hasta 5 MB.",
            "PDF-, TXT- und Bilddateien bis 5 MB.", "PDF, TXT et images jusqu'à 5 Mo.", "PDF, TXT e imagens de até 5 MB.",
            "支持 5MB 以内的 PDF、TXT 和图片文件。", "5MB 以下の PDF、TXT、画像ファイルに対応しています。",
            "5MB 이하의 PDF, TXT, 이미지 파일을 지원합니다." });
}

QString importFileLabel(InterfaceLanguage language)
{
    return textInRow(language,
        { "Import file", "Importar archivo", "Datei einlesen", "Lire un fichier", "Importar arquivo", "导入文件",
            "ファイルを読み込む", "파일 가져오기" });
}

QString fileContentPrepared(InterfaceLanguage language)
{
    return textInRow(language,
        { "File content prepared on this computer.", "Contenido cargado.", "Dateiinhalt geladen.", "Contenu chargé.",
            "Conteúdo carregado.", "已在本机读取文件内容。", "ファイル内容を読み込みました。", "파일 내용을 불러왔습니다." });
}

QString partialPDFText(InterfaceLanguage language)
{
    return textInRow(language,
        { "Some PDF pages had no selectable text; the remaining pages were loaded.",
            "Algunas páginas del PDF no tenían texto seleccionable; se cargó el resto.",
            "Einige PDF-Seiten enthielten keinen auswählbaren Text; die übrigen wurden geladen.",
            "Certaines pages du PDF n'avaient pas de texte sélectionnable ; les autres ont été chargées.",
            "Algumas páginas do PDF não tinham texto selecionável; as restantes foram carregadas.",
            "部分 PDF 页面没有可复制文本；已载入其余页面。", "一部の PDF ページに選択可能なテキストがありません。残りを読み込みました。",
            "일부 PDF 페이지에 선택 가능한 텍스트가 없어 나머지 페이지만 불러왔습니다." });
}

QString lowOCRConfidence(InterfaceLanguage language)
{
    return textInRow(language,
        { "Image text confidence is low. Review the content before running an action.",
            "La confianza del reconocimiento es baja. Revisa el contenido antes de ejecutar.",
            "Die Texterkennung ist unsicher. Prüfe den Inhalt vor der Aktion.",
            "La reconnaissance du texte est incertaine. Vérifiez le contenu avant l'action.",
            "A confiança do reconhecimento está baixa. Revise o conteúdo antes de executar.",
            "图片文字识别置信度较低，请在执行前核对内容。", "画像の文字認識精度が低いため、実行前に内容を確認してください。",
            "이미지 텍스트 인식 신뢰도가 낮습니다. 실행 전에 내용을 확인하세요." });
}

QString fileTooLarge(InterfaceLanguage language)
{
    return textInRow(language,
        { "Files must be 5MB or smaller.", "El archivo debe ocupar 5 MB como máximo.",
            "Dateien dürfen höchstens 5 MB groß sein.", "Le fichier doit faire 5 Mo maximum.",
            "O arquivo deve ter no máximo 5 MB.", "文件不能超过 5MB。", "ファイルは 5MB 以下にしてください。",
            "파일은 5MB 이하여야 합니다." });
}

QString imageTooLarge(InterfaceLanguage language)
{
    return localized(language, QStringLiteral("图片分辨率过大，请缩小后重试。"),
        QStringLiteral("The image resolution is too large. Resize it and try again."));
}

QString unsupportedFileType(InterfaceLanguage language)
{
    return localized(language, QStringLiteral("只支持 PDF、TXT、Markdown 和图片文件。"),
        QStringLiteral("Only PDF, TXT, Markdown, and image files are supported."));
}

QString binaryTextFile(InterfaceLanguage language)
{
    return localized(language, QStringLiteral("这个文件不是可处理的纯文本。"), QStringLiteral("This file is not readable plain text."));
}

QString emptyContent(InterfaceLanguage language)
{
    return localized(language, QStringLiteral("没有识别到可处理的文本。扫描版 PDF 暂不支持 OCR。"),
        QStringLiteral("No usable text was found. Scanned-PDF OCR is not supported yet."));
}

QString fileParsingFailed(InterfaceLanguage language)
{
    return textInRow(language,
        { "File parsing failed. Try another file.", "No se pudo procesar el archivo. Prueba con otro.",
            "Die Datei konnte nicht verarbeitet werden. Versuche eine andere.",
            "L'analyse du fichier a échoué. Essayez-en un autre.", "Falha ao processar o arquivo. Tente outro.",
            "文件解析失败，请换一个文件再试。", "ファイル解析に失敗しました。別のファイルを試してください。",
            "파일 분석에 실패했습니다. 다른 파일을 시도하세요." });
}

QString uploadTitle(InterfaceLanguage language)
{
    return textInRow(language,
        { "Reading", "Leyendo", "Wird gelesen", "Lecture", "Lendo", "正在读取", "読み取り中", "읽는 중" });
}

QString uploadDetail(InterfaceLanguage language, const QString& fileName)
{
    if (fileName.isEmpty()) {
        return textInRow(language,
            { "Reading file on this computer.", "Leyendo el archivo en este ordenador.",
                "Die Datei wird auf diesem Computer gelesen.", "Lecture du fichier sur cet ordinateur.",
                "Lendo o arquivo neste computador.", "正在本机读取文件。", "このコンピューターでファイルを読み取っています。",
                "이 컴퓨터에서 파일을 읽는 중입니다." });
    }
    switch (language) {
    case InterfaceLanguage::english:
        return QStringLiteral("Reading ") + fileName + QStringLiteral(" on this computer.");
    case InterfaceLanguage::spanish:
        return QStringLiteral("Leyendo ") + fileName + QStringLiteral(" en este ordenador.");
    case InterfaceLanguage::german:
        return fileName + QStringLiteral(" wird auf diesem Computer gelesen.");
    case InterfaceLanguage::french:
        return QStringLiteral("Lecture de ") + fileName + QStringLiteral(" sur cet ordinateur.");
    case InterfaceLanguage::portuguese:
        return QStringLiteral("Lendo ") + fileName + QStringLiteral(" neste computador.");
    case InterfaceLanguage::chinese:
        return QStringLiteral("正在本机读取 ") + fileName + QStringLiteral("。");
    case InterfaceLanguage::japanese:
        return QStringLiteral("このコンピューターで ") + fileName + QStringLiteral(" を読み取っています。");
    case InterfaceLanguage::korean:
        return QStringLiteral("이 컴퓨터에서 ") + fileName + QStringLiteral("을(를) 읽는 중입니다.");
    }
    return fileName;
}

} // namespace venkal::smart_actions_texts
