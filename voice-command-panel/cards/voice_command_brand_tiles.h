#pragma once

#include <QString>
#include <QWidget>

class QPainter;
class QRect;
class QRectF;

namespace venkal {

// A square of the brand colour at `opacity` with continuous corners of 4, and a symbol in the
// brand colour at its centre.
void paintVoiceCommandBrandTile(QPainter& painter, const QRectF& square, qreal opacity, const QString& symbol, qreal symbolSize);

// The voice-command panels' own surface: the HUD background in a rounded frame of 8 with the
// outline of the current appearance.
void paintVoiceCommandPanelChrome(QPainter& painter, const QRect& rect);

// The panels' header icon tile and title: a 32 square tile of the brand colour at 0.16 with the
// waveform sign, then the title in Figtree SemiBold 14.
class VoiceCommandPreviewHeaderTitle final : public QWidget {
public:
    explicit VoiceCommandPreviewHeaderTitle(QWidget* parent);

    const QString& title() const { return m_title; }
    const QString& symbol() const { return m_symbol; }
    // The title beside the tile's symbol (a voice command's "waveform", a cast's own).
    void setTitle(const QString& title, const QString& symbol);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_title;
    QString m_symbol = QStringLiteral("waveform");
};

// The kind's sign on a card: the symbol in the brand colour on a 24 square tile of the brand at
// 0.14.
class VoiceCommandKindTile final : public QWidget {
public:
    explicit VoiceCommandKindTile(QWidget* parent);

    void setSymbol(const QString& symbol);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_symbol;
};

} // namespace venkal
