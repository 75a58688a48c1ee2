#include "onboarding/profile/starter_pack_regeneration_sheet_widget.h"

#include "app/design/controls/buttons/venkal_button_widget.h"
#include "app/design/controls/chrome/venkal_choice_dialog_widget.h"
#include "app/design/controls/surfaces/venkal_control_look.h"
#include "app/design/controls/chrome/venkal_modal_header_widget.h"
#include "app/design/images/venkal_profile_avatar_widget.h"
#include "app/design/venkal_symbol_catalog.h"
#include "app/design/venkal_typography.h"
#include "app/hub/app_state.h"
#include "app/settings/settings_model.h"
#include "onboarding/profile/profile_single_line_field.h"
#include "ui-kit/surfaces/continuous_rounded_rect.h"
#include "ui-kit/access/keyboard_focus.h"
#include "ui-kit/surfaces/symbol_glyph.h"
#include "ui-kit/text/tracked_text.h"

#include <QBoxLayout>
#include <QGridLayout>
#include <QPainter>

#include <cmath>

namespace venkal {

namespace {

constexpr int profileAvatarSize = 64;
constexpr int pickerAvatarSize = 48;
constexpr int pickerColumnWidth = 58;

}  // namespace

// The avatar as a plain button; the picker opens from it.
class StarterPackRegenerationSheetWidget::AvatarButton : public QAbstractButton {
public:
    AvatarButton(int size, QWidget* parent)
        : QAbstractButton(parent)
    {
        setFixedSize(size + 8, size + 8);
        KeyboardFocus::enable(*this);
        setCursor(Qt::PointingHandCursor);
        m_avatar = new VenkalProfileAvatarWidget(VenkalProfileAvatarModel { {}, {}, qreal(size) }, this);
        m_avatar->setAttribute(Qt::WA_TransparentForMouseEvents);
        m_avatar->setGeometry(4, 4, size, size);
    }

    void setAvatar(VenkalProfileAvatarStyle style, const QString& name, bool outlined)
    {
        VenkalProfileAvatarModel model = m_avatar->model();
        model.style = style;
        model.displayName = name;
        m_avatar->setModel(model);
        m_outlined = outlined;
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        if (m_outlined)
            paintRoundedSurface(painter, QRectF(rect()), 4.0, QColor(), VenkalControlLook::textPrimary(), 1.0);
        if (KeyboardFocus::showsRing(*this))
            KeyboardFocus::paintRing(painter, continuousRoundedRect(QRectF(rect()), 4.0), VenkalControlLook::focusRing());
    }

private:
    VenkalProfileAvatarWidget* m_avatar;
    bool m_outlined = false;
};

// The outlined button of the dictionary row: the book symbol and the label at its start, a
// chevron at its end. A design-system button, so that its chrome leaves the painting to it (the
// chrome draws a plain centred title on any other button).
class StarterPackRegenerationSheetWidget::DictionaryRowButton : public VenkalButtonWidget {
public:
    explicit DictionaryRowButton(QWidget* parent)
        : VenkalButtonWidget(rowModel(), parent)
    {
        setFocusPolicy(Qt::StrongFocus);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }

    QSize sizeHint() const override
    {
        const Parts parts = measure();
        const qreal label = parts.book + metrics().symbolSpacing + parts.title + metrics().symbolSpacing + parts.chevron;
        return QSize(int(std::ceil(model().style().frameWidth(label))), int(metrics().controlHeight));
    }
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        chrome()->paint(painter, [this](QPainter& p, const QRectF& area, const QColor& colour) {
            const Parts parts = measure();
            qreal x = area.left();
            if (parts.book > 0) {
                const VenkalControlLook::Symbol book = symbol(bookSymbol());
                drawSymbolGlyph(p, QRectF(x, area.top(), parts.book, area.height()), book.font, book.codepoint, colour);
                x += parts.book + metrics().symbolSpacing;
            }
            TrackedTextLayout(text(), titleStyle()).draw(p, QRectF(x, area.top(), std::ceil(parts.title) + 1, area.height()), colour);
            if (parts.chevron > 0) {
                const VenkalControlLook::Symbol chevron = symbol(chevronSymbol());
                drawSymbolGlyph(p, QRectF(area.right() - parts.chevron, area.top(), parts.chevron, area.height()), chevron.font,
                    chevron.codepoint, colour);
            }
        });
    }

private:
    // Widths of the three pieces; a symbol the catalog lacks takes no room.
    struct Parts {
        qreal book = 0;
        qreal title = 0;
        qreal chevron = 0;
    };

    static VenkalButtonModel rowModel()
    {
        VenkalButtonModel row;
        row.kind = VenkalButtonKind::outline;
        row.size = VenkalButtonSize::medium;
        return row;
    }
    static QString bookSymbol() { return "character.book.closed"_symbol; }
    static QString chevronSymbol() { return "chevron.right"_symbol; }

    VenkalButtonMetrics metrics() const { return model().style().metrics(); }
    VenkalControlLook::Symbol symbol(const QString& name) const { return VenkalControlLook::symbol(name, metrics().symbolPixelSize); }
    qreal inkWidth(const QString& name) const
    {
        const VenkalControlLook::Symbol glyph = symbol(name);
        return glyph.codepoint ? symbolGlyphInk(glyph.font, glyph.codepoint).width() : 0.0;
    }
    TrackedTextStyle titleStyle() const
    {
        TrackedTextStyle style;
        style.font = VenkalControlLook::figtree(VenkalControlLook::Weight::regular, metrics().labelPixelSize);
        style.maxLines = 1;
        style.alignment = Qt::AlignLeft | Qt::AlignVCenter;
        return style;
    }
    Parts measure() const
    {
        return { inkWidth(bookSymbol()), TrackedTextLayout(text(), titleStyle()).idealSize().width(), inkWidth(chevronSymbol()) };
    }
};

StarterPackRegenerationSheetWidget::StarterPackRegenerationSheetWidget(
    std::unique_ptr<StarterPackRegenerationSheetModel> model, QWidget* parent)
    : QWidget(parent)
    , m_model(std::move(model))
{
    setObjectName(QStringLiteral("starter-pack-regeneration-sheet"));
    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(24, 24, 24, 24);
    stack->setSpacing(24);
    stack->setSizeConstraint(QLayout::SetMinimumSize);

    m_header = new VenkalModalHeaderWidget(
        VenkalModalHeaderModel { m_model->text(StudioCopy::Key::myProfile), std::nullopt, m_model->text(StudioCopy::Key::close) },
        [this] { m_model->requestClose(false); }, nullptr, this);
    stack->addWidget(m_header);

    auto* avatarRow = new QHBoxLayout;
    avatarRow->setSpacing(16);
    avatarRow->addStretch(1);
    m_avatarButton = new AvatarButton(profileAvatarSize, this);
    m_avatarButton->setObjectName(QStringLiteral("profile-avatar-button"));
    // The picture is the pointer's way to the picker; the keyboard's is the button beside it,
    // which Tab already reaches: a second stop would do the same thing.
    m_avatarButton->setFocusPolicy(Qt::NoFocus);
    connect(m_avatarButton, &QAbstractButton::clicked, this, [this] { m_model->toggleAvatarPicker(); });
    avatarRow->addWidget(m_avatarButton, 0, Qt::AlignVCenter);
    VenkalButtonModel change;
    change.kind = VenkalButtonKind::outline;
    change.size = VenkalButtonSize::medium;
    m_changeAvatar = new VenkalButtonWidget(change, this);
    m_changeAvatar->setObjectName(QStringLiteral("profile-change-avatar"));
    connect(m_changeAvatar, &QAbstractButton::clicked, this, [this] { m_model->showAvatarPicker(); });
    avatarRow->addWidget(m_changeAvatar, 0, Qt::AlignVCenter);
    avatarRow->addStretch(1);
    stack->addLayout(avatarRow);

    m_name = new ProfileSingleLineField(this, this);
    m_name->setObjectName(QStringLiteral("profile-name-field"));
    connect(m_name, &ProfileSingleLineField::edited, this, [this](const QString& text) { m_model->setDraftDisplayName(text); });
    stack->addWidget(profileField(StudioCopy::Key::name, m_name));
    m_identity = new ProfileSingleLineField(this, this);
    m_identity->setObjectName(QStringLiteral("profile-identity-field"));
    connect(m_identity, &ProfileSingleLineField::edited, this, [this](const QString& text) { m_model->setDraftIdentity(text); });
    stack->addWidget(profileField(StudioCopy::Key::identity, m_identity));

    m_dictionary = new DictionaryRowButton(this);
    m_dictionary->setObjectName(QStringLiteral("profile-personal-dictionary"));
    connect(m_dictionary, &QAbstractButton::clicked, this, [this] { m_model->requestClose(true); });
    stack->addWidget(m_dictionary);

    auto* actions = new QHBoxLayout;
    actions->setSpacing(12);
    actions->addStretch(1);
    VenkalButtonModel cancel;
    cancel.kind = VenkalButtonKind::outline;
    cancel.size = VenkalButtonSize::medium;
    m_cancel = new VenkalButtonWidget(cancel, this);
    m_cancel->setObjectName(QStringLiteral("profile-cancel"));
    connect(m_cancel, &QAbstractButton::clicked, this, [this] { m_model->requestClose(false); });
    actions->addWidget(m_cancel);
    VenkalButtonModel save;
    save.kind = VenkalButtonKind::filled;
    save.size = VenkalButtonSize::medium;
    m_save = new VenkalButtonWidget(save, this);
    m_save->setObjectName(QStringLiteral("profile-save"));
    connect(m_save, &QAbstractButton::clicked, this, [this] { m_model->saveProfile(); });
    actions->addWidget(m_save);
    stack->addLayout(actions);

    m_name->setBoundText(m_model->draft().displayName);
    m_identity->setBoundText(m_model->draft().identity);
    m_model->changed = [this] { sync(); };
    retitle();
    sync();
}

StarterPackRegenerationSheetWidget::~StarterPackRegenerationSheetWidget()
{
    m_model->changed = nullptr;
    // Both go before the model they report to.
    if (m_picker) {
        disconnect(m_picker, nullptr, this, nullptr);
        delete m_picker.data();
    }
    if (m_confirmation)
        delete m_confirmation.data();
}

QAbstractButton* StarterPackRegenerationSheetWidget::dictionaryButton() const
{
    return m_dictionary;
}

QAbstractButton* StarterPackRegenerationSheetWidget::avatarButton() const
{
    return m_avatarButton;
}

VenkalChoiceDialogWidget* StarterPackRegenerationSheetWidget::confirmation() const
{
    return m_confirmation;
}

QWidget* StarterPackRegenerationSheetWidget::profileField(StudioCopy::Key label, ProfileSingleLineField* field)
{
    auto* box = new QWidget(this);
    auto* stack = new QVBoxLayout(box);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(8);
    auto* caption = new TrackedTextLabel(box);
    TrackedTextStyle style;
    const VenkalTextFormat meta = venkalFont(VenkalTextStyle::meta);
    style.font = meta.font;
    style.tracking = meta.tracking;
    style.lineSpacing = meta.lineSpacing;
    style.maxLines = 1;
    caption->setTextStyle(style);
    caption->setColourSource(&VenkalControlLook::textSecondary);
    (label == StudioCopy::Key::name ? m_nameLabel : m_identityLabel) = caption;
    stack->addWidget(caption);
    field->setParent(box);
    stack->addWidget(field);
    return box;
}

void StarterPackRegenerationSheetWidget::retitle()
{
    const StarterPackRegenerationSheetModel& model = *m_model;
    m_header->titleLabel()->setText(model.text(StudioCopy::Key::myProfile));
    const QString changeAvatar = model.text(StudioCopy::Key::changeAvatar);
    m_changeAvatar->setTitle(changeAvatar);
    const QString name = model.text(StudioCopy::Key::name);
    m_nameLabel->setText(name);
    m_name->setPlaceholderText(name);
    m_name->setAccessibleName(name);
    const QString identity = model.text(StudioCopy::Key::identity);
    m_identityLabel->setText(identity);
    m_identity->setPlaceholderText(model.text(StudioCopy::Key::identityPlaceholder));
    m_identity->setAccessibleName(identity);
    m_dictionary->setTitle(model.text(StudioCopy::Key::personalDictionary));
    m_dictionary->setAccessibleName(m_dictionary->text());
    m_cancel->setTitle(model.text(StudioCopy::Key::cancel));
    m_save->setTitle(model.text(StudioCopy::Key::saveProfile));
}

void StarterPackRegenerationSheetWidget::sync()
{
    const StarterPackRegenerationSheetModel& model = *m_model;
    m_avatarButton->setAvatar(model.draft().avatarStyle, model.avatarName(), false);
    // The picture is named by the avatar it shows, as that avatar's cell in the picker is.
    m_avatarButton->setAccessibleName(VenkalProfileAvatarStyles::title(model.draft().avatarStyle, model.language()));
    m_save->setEnabled(model.isChanged());
    syncAvatarPicker();
    syncConfirmation();
}

void StarterPackRegenerationSheetWidget::syncAvatarPicker()
{
    if (!m_model->showsAvatarPicker()) {
        if (m_picker) {
            QWidget* picker = m_picker;
            m_picker = nullptr;
            picker->close();
        }
        return;
    }
    if (m_picker)
        return;
    auto* picker = new QWidget(this, Qt::Popup | Qt::FramelessWindowHint);
    picker->setObjectName(QStringLiteral("profile-avatar-picker"));
    picker->setAttribute(Qt::WA_DeleteOnClose);
    picker->setAutoFillBackground(true);
    QPalette background = picker->palette();
    background.setColor(QPalette::Window, VenkalControlLook::content());
    picker->setPalette(background);
    auto* grid = new QGridLayout(picker);
    grid->setContentsMargins(16, 16, 16, 16);
    grid->setHorizontalSpacing(0);
    grid->setVerticalSpacing(12);
    int index = 0;
    for (const VenkalProfileAvatarStyle style : VenkalProfileAvatarStyles::allCases) {
        auto* cell = new AvatarButton(pickerAvatarSize, picker);
        cell->setObjectName(QStringLiteral("profile-avatar-") + VenkalProfileAvatarStyles::rawValue(style));
        const bool current = style == m_model->draft().avatarStyle;
        cell->setAvatar(style, m_model->avatarName(), current);
        cell->setCheckable(true);
        cell->setChecked(current);
        cell->setAccessibleName(VenkalProfileAvatarStyles::title(style, m_model->language()));
        connect(cell, &QAbstractButton::clicked, this, [this, style] { m_model->chooseAvatar(style); });
        grid->setColumnMinimumWidth(index % 4, pickerColumnWidth);
        grid->addWidget(cell, index / 4, index % 4, Qt::AlignCenter);
        ++index;
    }
    // Closed from outside (a click elsewhere, Escape): the picker is no longer shown.
    connect(picker, &QObject::destroyed, this, [this] {
        m_picker = nullptr;
        m_model->hideAvatarPicker();
    });
    m_picker = picker;
    picker->adjustSize();
    picker->move(m_avatarButton->mapToGlobal(QPoint(0, m_avatarButton->height())));
    picker->show();
}

void StarterPackRegenerationSheetWidget::syncConfirmation()
{
    if (!m_model->confirmsClose()) {
        if (m_confirmation) {
            QWidget* dialog = m_confirmation;
            m_confirmation = nullptr;
            dialog->hide();
            dialog->deleteLater();
        }
        return;
    }
    if (m_confirmation)
        return;
    const StarterPackRegenerationSheetModel& model = *m_model;
    // Each answer is taken once the button's own handling is over: the sheet may close under it.
    const auto answer = [this](void (StarterPackRegenerationSheetModel::*step)()) {
        return [this, step] {
            QMetaObject::invokeMethod(this, [this, step] { (m_model.get()->*step)(); }, Qt::QueuedConnection);
        };
    };
    using Role = VenkalChoiceDialogWidget::Role;
    auto* dialog = new VenkalChoiceDialogWidget(model.text(StudioCopy::Key::saveChangesPrompt), QString(),
        { { model.text(StudioCopy::Key::saveProfile), Role::primary, answer(&StarterPackRegenerationSheetModel::confirmSave),
              QStringLiteral("profile-confirm-save") },
            { model.text(StudioCopy::Key::discard), Role::secondary,
                answer(&StarterPackRegenerationSheetModel::confirmDiscard), QStringLiteral("profile-confirm-discard") },
            { model.text(StudioCopy::Key::keepEditing), Role::cancel, answer(&StarterPackRegenerationSheetModel::keepEditing),
                QStringLiteral("profile-confirm-keep-editing") } },
        window());
    dialog->setObjectName(QStringLiteral("profile-save-changes"));
    m_confirmation = dialog;
    dialog->present();
}

}  // namespace venkal

#include "moc_starter_pack_regeneration_sheet_widget.cpp"
