#pragma once

#include <QString>

namespace venkal {

enum class InterfaceLanguage;

// The title of the About page's contact entry.
namespace VenkalContact {
QString title(InterfaceLanguage language);
}  // namespace VenkalContact

}  // namespace venkal
