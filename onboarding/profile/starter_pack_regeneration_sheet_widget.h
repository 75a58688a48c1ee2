#pragma once

#include "onboarding/profile/starter_pack_regeneration_sheet_model.h"

#include <QPointer>
#include <QWidget>

#include <memory>

class QAbstractButton;

namespace venkal {

class ProfileSingleLineField;
class TrackedTextLabel;
class VenkalButtonWidget;
class VenkalChoiceDialogWidget;
class VenkalModalHeaderWidget;

// The profile sheet's content: header, avatar row, the name and identity fields, the personal
// dictionary row and the actions, drawn from a StarterPackRegenerationSheetModel. It shows the
// avatar picker and the confirmation before closing while the model asks for them.
class StarterPackRegenerationSheetWidget : public QWidget {
    Q_OBJECT
public:
    static constexpr int idealWidth = 620;
    static constexpr int minimumSheetWidth = 480;
    static constexpr int maximumSheetWidth = 680;

    explicit StarterPackRegenerationSheetWidget(std::unique_ptr<StarterPackRegenerationSheetModel> model,
        QWidget* parent = nullptr);
    ~StarterPackRegenerationSheetWidget() override;

    StarterPackRegenerationSheetModel& model() const { return *m_model; }
    ProfileSingleLineField* nameField() const { return m_name; }
    ProfileSingleLineField* identityField() const { return m_identity; }
    VenkalButtonWidget* saveButton() const { return m_save; }
    VenkalButtonWidget* cancelButton() const { return m_cancel; }
    QAbstractButton* dictionaryButton() const;
    QAbstractButton* avatarButton() const;
    VenkalButtonWidget* changeAvatarButton() const { return m_changeAvatar; }
    VenkalModalHeaderWidget* header() const { return m_header; }
    // The picker while it is shown, and the confirmation while it is asked.
    QWidget* avatarPicker() const { return m_picker; }
    VenkalChoiceDialogWidget* confirmation() const;

    // Texts in the interface language again.
    void retitle();

private:
    class AvatarButton;
    class DictionaryRowButton;
    QWidget* profileField(StudioCopy::Key label, ProfileSingleLineField* field);
    void sync();
    void syncAvatarPicker();
    void syncConfirmation();

    std::unique_ptr<StarterPackRegenerationSheetModel> m_model;
    VenkalModalHeaderWidget* m_header;
    AvatarButton* m_avatarButton;
    VenkalButtonWidget* m_changeAvatar;
    TrackedTextLabel* m_nameLabel = nullptr;
    TrackedTextLabel* m_identityLabel = nullptr;
    ProfileSingleLineField* m_name;
    ProfileSingleLineField* m_identity;
    DictionaryRowButton* m_dictionary;
    VenkalButtonWidget* m_cancel;
    VenkalButtonWidget* m_save;
    QPointer<QWidget> m_picker;
    QPointer<VenkalChoiceDialogWidget> m_confirmation;
};

}  // namespace venkal
