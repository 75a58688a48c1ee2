#pragma once

#include "app/localization/interface_language.h"
#include "app/workflows/voice_workflow_connector_kind.h"

#include <QList>
#include <QString>
#include <QWidget>

namespace venkal {

// Spoken requests beside the app each one lands in, and what it creates there.
class VenkalOnboardingExampleList : public QWidget {
    Q_OBJECT
public:
    struct Field {
        QString label;
        QString value;
    };
    struct Example {
        VoiceWorkflowConnectorKind kind;
        QString appName;
        QString utterance;
        QList<Field> result;
    };

    explicit VenkalOnboardingExampleList(QList<Example> examples, QWidget* parent = nullptr);
    const QList<Example>& examples() const { return m_examples; }

    // The voice-command demo's three requests (notes, a task, an event) in a language.
    static QList<Example> voiceCommandExamples(InterfaceLanguage language);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QList<Example> m_examples;
};

} // namespace venkal
