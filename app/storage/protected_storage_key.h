#pragma once

#include <QString>

#include <optional>

namespace venkal {

// The scoped key whose stored document a store must not write over in this run: the document
// could not be read at all, or a damaged one could not be kept aside before the next save would
// replace the only copy. Read again under the same key and found sound (or absent), it is free.
class ProtectedStorageKey {
public:
    void set(const QString& key, bool isProtected)
    {
        if (isProtected)
            m_key = key;
        else if (m_key == key)
            m_key.reset();
    }
    bool protects(const QString& key) const { return m_key == key; }

private:
    std::optional<QString> m_key;
};

} // namespace venkal
