#pragma once

#include <QFont>
#include <QImage>
#include <QRect>
#include <QSize>
#include <QString>

#include <functional>

// The faces the overlay texts are drawn in: a proportional face where the
// texts were designed for a sans-serif one, and a fixed-pitch face for the
// transaction texts. Both come from the packaged DejaVu fonts.
inline constexpr const char* kProportionalFace = "DejaVu Sans";
inline constexpr const char* kFixedFace = "DejaVu Sans Mono";

// A font of the face whose lines are the given number of pixels high (ascent
// plus descent, as a font height is meant here), drawn without smoothing so
// that every glyph pixel is either set or not.
QFont TextFont(const char* face, int cellHeight);
QFont TextFont(const QFont& face, int cellHeight);

// The text drawn in the font into a room of the size with the Qt alignment
// flags, but not clipped, keeps every letter pixel (one at least half
// covered) inside the room. Measured by drawing: faces differ much in the
// room they keep beside and above their letters, and a text is cut only
// where its letters leave the room.
bool TextInkFits(const QFont& font, const QSize& room, int flags, const QString& text);

// The largest of 1 to largest for which fits holds, largest tried first (a
// text usually fits at the size its place gives it), the rest by halving;
// 1 when none does. fits must hold below every size it holds for.
int LargestFitting(int largest, const std::function<bool(int)>& fits);

// The face's font for lines of at most cellHeight pixels, the largest at
// which the text keeps its letters inside the room (TextInkFits), so that a
// text too long for its place is drawn smaller rather than cut at its ends.
QFont FittedTextFont(const QFont& face, int cellHeight, const QSize& room, int flags, const QString& text);

// A one-bit picture of text: each pixel is either a glyph pixel or
// background. The overlays draw text into a mask and copy it into the
// picture pixel by pixel.
class CTextMask {
public:
    // All background; an empty mask for a size that is not allowed.
    CTextMask(int width, int height);

    bool IsValid() const { return !m_image.isNull(); }
    int Width() const { return m_image.width(); }
    int Height() const { return m_image.height(); }

    // Draws the text into the rectangle with the Qt alignment flags; false
    // when nothing could be drawn.
    bool Draw(const QRect& rect, const QFont& font, int flags, const QString& text);

    // false outside the mask.
    bool IsGlyph(int x, int y) const;
    // Row y's Width() bytes, a glyph pixel below 128; null outside the mask.
    const uint8_t* Row(int y) const;
    void SetGlyph(int x, int y, bool glyph);

private:
    QImage m_image; // grey: 0 glyph, 255 background
};
