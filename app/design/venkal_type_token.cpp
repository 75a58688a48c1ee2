#include "app/design/venkal_type_token.h"

#include <algorithm>

namespace venkal {

qreal VenkalTypeTokenSpec::lineSpacing() const
{
    return std::max<qreal>(0, (lineHeight - 1) * size);
}

VenkalTypeTokenSpec spec(VenkalTypeToken token)
{
    using R = VenkalTypefaceRole;
    switch (token) {
    case VenkalTypeToken::displayLarge:
        return { 48, QFont::Normal, 1.05, -1.0, R::serif };
    case VenkalTypeToken::display:
        return { 36, QFont::Normal, 1.10, -0.5, R::serif };
    case VenkalTypeToken::headlineLarge:
        return { 28, QFont::Normal, 1.15, -0.3, R::serif };
    case VenkalTypeToken::headline:
        return { 24, QFont::Normal, 1.33, 0, R::serif };
    case VenkalTypeToken::titleLarge:
        return { 20, QFont::Medium, 1.30, 0, R::serif };
    case VenkalTypeToken::title:
        return { 16, QFont::Medium, 1.40, 0, R::serif };
    case VenkalTypeToken::titleSmall:
        return { 14, QFont::Medium, 1.40, 0, R::serif };
    case VenkalTypeToken::bodyDefault:
        return { 14, QFont::Normal, 1.55, 0, R::sans };
    case VenkalTypeToken::bodySmall:
        return { 13, QFont::Normal, 1.55, 0, R::sans };
    case VenkalTypeToken::label:
        return { 12, QFont::Medium, 1.40, 0, R::sans };
    case VenkalTypeToken::overline:
        return { 12, QFont::Medium, 1.40, 1.5, R::sans };
    case VenkalTypeToken::bodyRelaxed:
        return { 13, QFont::Normal, 1.60, 0, R::sans };
    case VenkalTypeToken::control:
        return { 13, QFont::Medium, 1.00, 0, R::sans };
    case VenkalTypeToken::navigation:
        return { 16, QFont::Medium, 1.25, 0, R::sans };
    }
    return { 14, QFont::Normal, 1.55, 0, R::sans };
}

} // namespace venkal
