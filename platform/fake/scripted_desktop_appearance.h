#pragma once

#include "platform/session/desktop_appearance.h"

namespace venkal {

// A desktop whose colour scheme the test sets.
class ScriptedDesktopAppearance final : public DesktopAppearance {
public:
    explicit ScriptedDesktopAppearance(DesktopColorScheme scheme = DesktopColorScheme::noPreference, QObject* parent = nullptr)
        : DesktopAppearance(parent)
        , m_scheme(scheme)
    {
    }

    DesktopColorScheme colorScheme() const override { return m_scheme; }
    void setColorScheme(DesktopColorScheme scheme)
    {
        if (m_scheme == scheme)
            return;
        m_scheme = scheme;
        emit colorSchemeChanged(scheme);
    }

private:
    DesktopColorScheme m_scheme;
};

}  // namespace venkal
