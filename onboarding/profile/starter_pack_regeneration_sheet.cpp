#include "onboarding/profile/starter_pack_regeneration_sheet.h"

#include "app/assistants/workspace/expression_workspace.h"
#include "app/design/theme/venkal_themed_sheet_widget.h"
#include "app/hub/app_state.h"
#include "app/hub/hub_user_data_state.h"
#include "app/settings/settings_model.h"
#include "app/shell/root/tarvo_root_view_model.h"
#include "app/shell/tarvo_palette.h"
#include "onboarding/profile/starter_pack_regeneration_sheet_widget.h"
#include "ui-kit/access/keyboard_focus.h"

#include <QBoxLayout>
#include <QCloseEvent>

namespace venkal {

QWidget* StarterPackRegenerationSheet::present(TarvoRootViewModel& root, QWidget* window)
{
    auto* sheet = new StarterPackRegenerationSheet(root, window);
    sheet->open();
    // Its first control takes the focus the way the Edit that opened it had it, with its ring
    // when that was the keyboard.
    KeyboardFocus::giveFirstControlFocus(*sheet);
    sheet->content()->model().appeared();
    return sheet;
}

StarterPackRegenerationSheet::StarterPackRegenerationSheet(TarvoRootViewModel& root, QWidget* window)
    : QDialog(window)
    , m_root(&root)
{
    setObjectName(QStringLiteral("starter-pack-regeneration-window"));
    setWindowModality(Qt::WindowModal);
    setAttribute(Qt::WA_DeleteOnClose);
    AppState& state = root.state();
    StarterPackRegenerationSheetModel::Host host;
    // Queued: the sheet's own button handler returns before the window goes.
    host.dismiss = [this] { QMetaObject::invokeMethod(this, [this] { finish(); }, Qt::QueuedConnection); };
    host.openDictionary = [root = m_root] {
        if (root)
            root->setOpensDictionaryAfterProfile(true);
    };
    m_content = new StarterPackRegenerationSheetWidget(std::make_unique<StarterPackRegenerationSheetModel>(
        state, state.userData().workspace().profile.normalized(), std::move(host)));
    setWindowTitle(m_content->model().text(StudioCopy::Key::myProfile));
    auto* themed = new VenkalThemedSheetWidget(TarvoPalette::shared().mode(), m_content,
        [this] { m_content->model().requestClose(false); }, this);
    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->addWidget(themed);
    setMinimumWidth(StarterPackRegenerationSheetWidget::minimumSheetWidth);
    setMaximumWidth(StarterPackRegenerationSheetWidget::maximumSheetWidth);
    const int height = m_content->heightForWidth(StarterPackRegenerationSheetWidget::idealWidth) > 0
        ? m_content->heightForWidth(StarterPackRegenerationSheetWidget::idealWidth)
        : m_content->sizeHint().height();
    themed->setMinimumHeight(height);
    resize(StarterPackRegenerationSheetWidget::idealWidth, height);
    // The sheet follows the appearance and the language while it is open.
    connect(&TarvoPalette::shared(), &TarvoPalette::appearanceModeDidChange, themed,
        [themed] { themed->setMode(TarvoPalette::shared().mode()); });
    connect(&state.settingsModel(), &SettingsModel::valueChanged, this, [this] {
        m_content->retitle();
        setWindowTitle(m_content->model().text(StudioCopy::Key::myProfile));
    });
}

StarterPackRegenerationSheet::~StarterPackRegenerationSheet() = default;

void StarterPackRegenerationSheet::finish()
{
    if (m_finished)
        return;
    m_finished = true;
    if (m_root)
        m_root->starterPackRegenerationDismissed();
    QDialog::reject();
}

void StarterPackRegenerationSheet::reject()
{
    // Escape is the header's close.
    if (m_finished)
        QDialog::reject();
    else
        m_content->model().requestClose(false);
}

void StarterPackRegenerationSheet::closeEvent(QCloseEvent* event)
{
    if (m_finished) {
        QDialog::closeEvent(event);
        return;
    }
    // The window manager's close is the header's close: a changed draft asks first.
    event->ignore();
    m_content->model().requestClose(false);
}

}  // namespace venkal

#include "moc_starter_pack_regeneration_sheet.cpp"
