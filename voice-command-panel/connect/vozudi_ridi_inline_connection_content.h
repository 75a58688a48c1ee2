#pragma once

#include "app/localization/interface_language.h"
#include "voice-command-panel/connect/vozudi_ridi_inline_connection_model.h"

#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

class QBoxLayout;
class QLabel;
class QVBoxLayout;

namespace venkal {

class VozudiRidiConnectionButton;

// The connect card's layout: the choices (a header for a single one, a radio row per choice for
// several), the chosen choice's embedded settings, the error line and the action bar. It keeps
// no state: everything comes from the model it observes and the values and actions the card
// hands it. Names are plain text.
class VozudiRidiInlineConnectionContent final : public QWidget {
    Q_OBJECT
public:
    using Option = VozudiRidiInlineConnectionModel::Option;
    using Phase = VozudiRidiInlineConnectionModel::Phase;

    struct Values {
        InterfaceLanguage language = InterfaceLanguage::english;
        QString outcomeID;
        bool denied = false;
        bool canConnect = false;
        // The embedded settings of the chosen choice, when it has any; the content shows it.
        QPointer<QWidget> configuration;
        bool checkingAfterSettings = false;
        std::function<QString(const Option& option)> optionName;
    };
    struct Actions {
        std::function<void(const QString& optionID)> onSelect;
        std::function<void()> onCancel;
        std::function<void()> onConnect;
        std::function<void()> onOpenSettings;
    };

    // The rules the layout follows, as pure functions.
    // The confirm button's words: a remote server's settings window first, then the check after
    // an outside page, then Retry after a failure, else "Connect" and the name.
    static QString confirmTitle(
        const Option& option, const QString& name, Phase phase, bool checkingAfterSettings, InterfaceLanguage language);
    static bool showsErrorLine(Phase phase, bool hasOptions) { return phase == Phase::failed || !hasOptions; }
    static QString errorText(bool denied, InterfaceLanguage language);
    // What the card tells the panel it shows an error at: "connection-error-" and the outcome.
    static std::optional<QString> connectionErrorID(Phase phase, const QString& outcomeID);

    VozudiRidiInlineConnectionContent(VozudiRidiInlineConnectionModel& model, Actions actions, QWidget* parent = nullptr);

    void setValues(Values values);
    const Values& values() const { return m_values; }
    std::optional<QString> connectionErrorID() const { return connectionErrorID(m_model.phase(), m_values.outcomeID); }
    QLabel* errorLine() const { return m_error; }

signals:
    // The error line was shown or went; the panel scrolls a shown one into view.
    void connectionErrorChanged();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void sync();
    void layOutActions();

    VozudiRidiInlineConnectionModel& m_model;
    const Actions m_actions;
    Values m_values;
    std::optional<QString> m_toldError;
    QWidget* m_header = nullptr;
    QLabel* m_headerName = nullptr;
    QWidget* m_headerIcon = nullptr;
    QWidget* m_rows = nullptr;
    QList<QWidget*> m_rowButtons;
    QVBoxLayout* m_configurationSlot = nullptr;
    QPointer<QWidget> m_shownConfiguration;
    QLabel* m_error = nullptr;
    QWidget* m_bar = nullptr;
    QBoxLayout* m_barLayout = nullptr;
    VozudiRidiConnectionButton* m_cancel = nullptr;
    QWidget* m_progress = nullptr;
    QLabel* m_progressText = nullptr;
    VozudiRidiConnectionButton* m_openSettings = nullptr;
    VozudiRidiConnectionButton* m_confirm = nullptr;
};

} // namespace venkal
