#include "learning/views/personal_dictionary_manager_window_controller.h"

#include "app/design/theme/venkal_themed_sheet_widget.h"
#include "app/hub/app_state.h"
#include "app/localization/venkal_copy.h"
#include "app/settings/settings_model.h"
#include "app/shell/tarvo_palette.h"
#include "learning/views/personal_dictionary_manager_widget.h"

#include <QBoxLayout>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QScreen>

namespace venkal {

namespace {

// Closing hides: the window and its manager live on until the controller goes. The manager's
// own screen events follow the window's showing and hiding.
class ManagerWindow final : public QWidget {
public:
    explicit ManagerWindow(PersonalDictionaryManagerModel* model) : m_model(model) { }

protected:
    void showEvent(QShowEvent* event) override
    {
        QWidget::showEvent(event);
        if (!event->spontaneous())
            m_model->appeared();
    }
    void hideEvent(QHideEvent* event) override
    {
        QWidget::hideEvent(event);
        if (!event->spontaneous())
            m_model->disappeared();
    }

private:
    PersonalDictionaryManagerModel* m_model;
};

} // namespace

QString PersonalDictionaryManagerWindowController::title(InterfaceLanguage language)
{
    return VenkalCopy(language).text(QStringLiteral("个性化词典"), QStringLiteral("Personal Dictionary"));
}

PersonalDictionaryManagerWindowController::PersonalDictionaryManagerWindowController(
    AppState& state, PersonalDictionaryManagerActions actions, QObject* parent)
    : QObject(parent)
{
    QPointer<PersonalDictionaryManagerWindowController> weak(this);
    auto model = std::make_unique<PersonalDictionaryManagerModel>(state, PersonalDictionaryManagerEntryPoint::browse,
        [weak] {
            if (weak)
                weak->close();
        },
        std::move(actions));
    PersonalDictionaryManagerModel* shownModel = model.get();
    m_manager = new PersonalDictionaryManagerWidget(std::move(model));
    m_manager->setMinimumSize(minimumViewWidth, minimumViewHeight);
    auto* window = new ManagerWindow(shownModel);
    window->setObjectName(QString::fromLatin1(windowName));
    window->setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::WindowMinimizeButtonHint
        | Qt::WindowMaximizeButtonHint);
    auto* themed = new VenkalThemedSheetWidget(TarvoPalette::shared().mode(), m_manager, [weak] {
        if (weak)
            weak->close();
    }, window);
    connect(&TarvoPalette::shared(), &TarvoPalette::appearanceModeDidChange, themed,
        [themed] { themed->setMode(TarvoPalette::shared().mode()); });
    auto* stack = new QVBoxLayout(window);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->addWidget(themed);
    window->setWindowTitle(title(state.settingsModel().value().interfaceLanguage));
    window->resize(contentWidth, contentHeight);
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect available = screen->availableGeometry();
        window->move(available.center() - QPoint(contentWidth / 2, contentHeight / 2));
    }
    m_window = window;
}

PersonalDictionaryManagerWindowController::~PersonalDictionaryManagerWindowController()
{
    delete m_window.data();
}

void PersonalDictionaryManagerWindowController::open(InterfaceLanguage language)
{
    if (!m_window)
        return;
    m_window->setWindowTitle(title(language));
    m_window->show();
    m_window->raise();
    m_window->activateWindow();
}

void PersonalDictionaryManagerWindowController::close()
{
    if (m_window)
        m_window->close();
}

} // namespace venkal

#include "moc_personal_dictionary_manager_window_controller.cpp"
