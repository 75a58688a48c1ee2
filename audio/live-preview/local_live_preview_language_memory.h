#pragma once

#include <QString>

#include <memory>
#include <optional>

namespace venkal {

class UserDefaults;

// The language the cloud recognizer last detected, remembered so the next live preview tries
// it early. Only a tag that looks like a language tag is kept. GUI thread.
class LocalLivePreviewLanguageMemory {
public:
    static constexpr auto kDefaultsKey = "venkal.localLivePreview.recentDetectedLanguage.v1";
    static constexpr int kMaximumLength = 16;

    // Without a store, the standard user defaults of the moment.
    explicit LocalLivePreviewLanguageMemory(std::shared_ptr<UserDefaults> defaults = nullptr);

    // The stored tag when it is valid.
    std::optional<QString> language() const;
    // Stores the validated tag when it differs from the stored one; an invalid tag changes nothing.
    void remember(const QString& language);

    // Trimmed; at most 16 characters; two or three letters, then subtags of 2 to 8 letters or
    // digits, each after "-" or "_".
    static std::optional<QString> validated(const QString& language);

private:
    std::shared_ptr<UserDefaults> store() const;

    std::shared_ptr<UserDefaults> m_defaults;
};

} // namespace venkal
