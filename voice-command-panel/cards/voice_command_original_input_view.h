#pragma once

#include "app/localization/interface_language.h"

#include <QList>
#include <QWidget>

#include <functional>

#include <qcoro/qcorotask.h>

class QAbstractButton;
class QLabel;
class QVBoxLayout;

namespace venkal {

struct VoiceCommandSourceInput;

// The request's own words under the outcomes, folded away behind "Original input": opened, each
// input (the original and any corrections, each labelled when there are two or more) as
// selectable text with a copy button of its own. Nothing at all without inputs. The inputs are
// the user's words: plain text only.
class VoiceCommandOriginalInputView final : public QWidget {
    Q_OBJECT
public:
    using Writer = std::function<QCoro::Task<bool>(QString)>;

    VoiceCommandOriginalInputView(Writer writer, bool expanded, QWidget* parent = nullptr);

    // Rebuilt only when the inputs or the language change.
    void setInputs(const QList<VoiceCommandSourceInput>& inputs, InterfaceLanguage language);
    bool isExpanded() const { return m_expanded; }
    void setExpanded(bool expanded);

private:
    void rebuild();

    Writer m_writer;
    bool m_expanded = false;
    QList<VoiceCommandSourceInput> m_inputs;
    InterfaceLanguage m_language = InterfaceLanguage::english;
    bool m_built = false;
    QAbstractButton* m_toggle = nullptr;
    QWidget* m_content = nullptr;
    QVBoxLayout* m_entries = nullptr;
};

} // namespace venkal
