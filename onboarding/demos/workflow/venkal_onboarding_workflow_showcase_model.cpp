#include "onboarding/demos/workflow/venkal_onboarding_workflow_showcase_model.h"

#include <QSizeF>

#include <algorithm>
#include <array>
#include <cmath>

namespace venkal {

using ShowcaseModel = VenkalOnboardingWorkflowShowcase;

namespace {

// The texts of one card in the eight interface languages, in the enumeration's order.
using Texts = std::array<const char*, 8>;

QString inLanguage(const Texts& texts, InterfaceLanguage language)
{
    return QString::fromUtf8(texts[size_t(language)]);
}

} // namespace

QList<ShowcaseModel::App> VenkalOnboardingWorkflowShowcase::apps(InterfaceLanguage language)
{
    // English, Spanish, German, French, Portuguese, Chinese, Japanese, Korean. The desktop's
    // own apps go by the names this build uses for them (Notes, Tasks).
    static const Texts event { "Create an event", "Crear un evento", "Termin erstellen", "Créer un événement", "Criar um evento",
        "创建日程", "予定を作成", "일정 만들기" };
    static const Texts notes { "Add to Notes", "Añadir a Notas", "Zu Notizen hinzufügen", "Ajouter à Notes", "Adicionar às Notas",
        "加入笔记", "メモに追加", "메모에 추가" };
    static const Texts tasks { "Add to Tasks", "Añadir a Tareas", "Zu Aufgaben hinzufügen", "Ajouter aux Tâches",
        "Adicionar às Tarefas", "加入任务", "タスクに追加", "할 일에 추가" };
    static const Texts mail { "Draft an email", "Redactar un correo", "E-Mail entwerfen", "Rédiger un e-mail", "Redigir um e-mail",
        "起草邮件", "メールを下書き", "이메일 초안 작성" };
    static const Texts notion { "Add to Notion", "Añadir a Notion", "Zu Notion hinzufügen", "Ajouter à Notion", "Adicionar ao Notion",
        "加入 Notion", "Notion に追加", "Notion에 추가" };
    static const Texts more { "And more apps", "Y más apps", "Und weitere Apps", "Et d’autres apps", "E mais apps", "更多应用",
        "その他のアプリ", "더 많은 앱" };
    return {
        { inLanguage(event, language), QStringLiteral("apple_calendar"), QStringLiteral("calendar") },
        { inLanguage(notes, language), QStringLiteral("apple_notes"), QStringLiteral("note.text") },
        { inLanguage(tasks, language), QStringLiteral("apple_reminders"), QStringLiteral("checklist") },
        { inLanguage(mail, language), QStringLiteral("apple_mail"), QStringLiteral("envelope") },
        { inLanguage(event, language), QStringLiteral("google_calendar"), QStringLiteral("calendar") },
        { inLanguage(notion, language), QStringLiteral("notion"), QStringLiteral("square.grid.2x2") },
        { inLanguage(more, language), std::nullopt, QStringLiteral("plus") },
    };
}

QString VenkalOnboardingWorkflowShowcase::speechPrompt(InterfaceLanguage language)
{
    static const Texts prompts { "Schedule badminton with Alex tomorrow at 9 AM", "Organizar bádminton con Alex mañana a las 9",
        "Badminton mit Alex morgen um 9 Uhr einrichten", "Prévoir badminton avec Alex demain à 9 h",
        "Marcar badminton com Alex amanhã às 9h", "明天上午 9 点和 Alex 打羽毛球", "明日午前9時に Alex とバドミントンを設定",
        "내일 오전 9시에 Alex와 배드민턴 일정 잡기" };
    return inLanguage(prompts, language);
}

qsizetype VenkalOnboardingWorkflowShowcase::activeCard(qsizetype index, qsizetype count)
{
    if (count <= 0)
        return 0;
    return ((index % count) + count) % count;
}

QList<ShowcaseModel::Bar> VenkalOnboardingWorkflowShowcase::waveformBars(double seconds, const QSizeF& size, bool leading)
{
    const double phase = 3.1 * seconds;
    const qreal step = std::max(1.0, size.width() - 18) / 17;
    const qreal middle = size.height() / 2;
    QList<Bar> bars;
    for (int i = 0; i < barCount; ++i) {
        const qreal p = qreal(i) / 17;
        const qreal weight = leading ? p : 1 - p;
        const qreal s = std::sin(0.52 * i + phase);
        const qreal height = 7 + (18 + 16 * weight) * (0.45 + 0.55 * std::abs(s));
        const qreal width = i % 2 == 0 ? 2.2 : 3.0;
        bars.append(Bar { QRectF(9 + i * step - width / 2, middle - height / 2, width, height), 0.18 + 0.72 * weight });
    }
    return bars;
}

} // namespace venkal
