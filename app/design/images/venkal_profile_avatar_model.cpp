#include "app/design/images/venkal_profile_avatar_model.h"

#include <QTextBoundaryFinder>

namespace venkal {

QString VenkalProfileAvatarModel::initial(const QString& displayName)
{
    const QString trimmed = displayName.trimmed();
    if (trimmed.isEmpty())
        return QStringLiteral("A");
    QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, trimmed);
    const qsizetype end = graphemes.toNextBoundary();
    const QString first = end > 0 ? trimmed.left(end) : trimmed.left(1);
    return first.toUpper();
}

}  // namespace venkal
