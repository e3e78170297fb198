/*
 * Supplies the icons of the tool bar buttons and the speaker pictures of the audio channels.
 * ToolBarImage takes a button's icon from the icon theme where ThemeName has a name for it and the
 * theme has the icon, and otherwise paints one in Picture with the small shape helpers. It then
 * adds a faded copy for the disabled state. The theme is set up once, on the first request, and
 * that setting holds for the whole program. The pictures are QPixmaps, so the GUI application
 * object must exist before either public function is called.
 */
#include "shell/ToolBarImages.h"

#include "framework/CommandIds.h"

#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QStandardPaths>

#include <functional>
#include <mutex>

namespace {

// The height of the painted pictures and the side of a button icon, in pixels. The helpers use
// fixed coordinates made for 16, so changing this value alone would not scale the drawings.
constexpr int kSize = 16;

// The dark grey of outlines and of the pen that Draw sets up.
const QColor kInk(40, 40, 40);
const QColor kBlue(30, 90, 180);
const QColor kGreen(30, 140, 50);
const QColor kRed(190, 30, 30);

// Runs the paint function at once on a transparent picture that is kSize high. The fill is needed,
// because a new QPixmap starts with undefined pixels.
QPixmap Draw(int width, const std::function<void(QPainter&)>& paint)
{
    QPixmap picture(width, kSize);
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    // The pen for paint functions that set none of their own, such as those of the cut, copy and
    // file buttons.
    painter.setPen(QPen(kInk, 1.2));
    paint(painter);
    return picture;
}

// Fills the area without an outline and leaves the painter's pen and brush as they were.
void Triangle(QPainter& p, QPointF a, QPointF b, QPointF c, const QColor& fill)
{
    QPainterPath path(a);
    path.lineTo(b);
    path.lineTo(c);
    path.closeSubpath();
    p.fillPath(path, fill);
}

// A triangle pointing left (direction -1) or right (+1) with its tip at x.
void Arrow(QPainter& p, double x, int direction, const QColor& fill = kBlue)
{
    Triangle(p, {x, 8}, {x - 5.0 * direction, 3}, {x - 5.0 * direction, 13}, fill);
}

// x is the left edge; the bar is 2 wide and as high as an Arrow, so the two line up.
void Bar(QPainter& p, double x)
{
    p.fillRect(QRectF(x, 3, 2, 10), kBlue);
}

void Magnifier(QPainter& p, bool plus)
{
    // The handle comes first, so that the filled lens covers its inner end.
    p.setPen(QPen(kInk, 2));
    p.drawLine(QPointF(10, 10), QPointF(14.5, 14.5));
    p.setPen(QPen(kInk, 1.4));
    p.setBrush(QColor(225, 240, 255));
    p.drawEllipse(QPointF(6.5, 6.5), 5, 5);
    // This stroke is the minus sign; the plus only adds an upright one across it.
    p.drawLine(QPointF(4, 6.5), QPointF(9, 6.5));
    if (plus)
        p.drawLine(QPointF(6.5, 4), QPointF(6.5, 9));
}

// A white box with a triangle over its right side, green and pointing up or red and pointing down.
void SizeArrow(QPainter& p, bool up)
{
    p.setBrush(Qt::white);
    p.drawRect(QRectF(1.5, 4.5, 9, 9));
    if (up)
        Triangle(p, {12.5, 1}, {8.5, 7}, {16, 7}, kGreen);
    else
        Triangle(p, {12.5, 15}, {8.5, 9}, {16, 9}, kRed);
}

// Divides a fixed area of 14 by 12 into equal cells, so the outer size is the same for each camera
// layout. Four columns and three rows give cells of 3.5 by 4.
void Grid(QPainter& p, int columns, int rows)
{
    const double w = 14.0 / columns;
    const double h = 12.0 / rows;
    p.setPen(QPen(kInk, 1));
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < columns; ++c) {
            // Neighbouring cells differ in the parity of r + c, which gives the two blues in a
            // chequered pattern.
            p.setBrush((r + c) % 2 ? QColor(150, 190, 235) : QColor(110, 160, 220));
            p.drawRect(QRectF(1 + c * w, 2 + r * h, w, h));
        }
}

void Page(QPainter& p, QRectF r)
{
    p.setBrush(Qt::white);
    p.drawRect(r);
    // Text lines every 2.5, kept clear of the lower edge. A page from 1.5 to 11.5 gets lines at
    // 4.5, 7 and 9.5; the printer's short page, ending at 7.5, gets only the one at 4.5.
    for (double y = r.top() + 3; y < r.bottom() - 1; y += 2.5)
        p.drawLine(QPointF(r.left() + 2, y), QPointF(r.right() - 2, y));
}

void Letter(QPainter& p, const QString& text, const QColor& color)
{
    QFont font = p.font();
    // Sized in pixels and not in points, so that the letter fits the picture whatever the screen's
    // resolution.
    font.setPixelSize(13);
    font.setBold(true);
    p.setFont(font);
    p.setPen(color);
    p.drawText(QRectF(0, 0, kSize, kSize), Qt::AlignCenter, text);
}

// Paints the program's own picture for a command. A command without one gives a null pixmap, which
// ToolBarImage turns into an empty icon.
QPixmap Picture(unsigned command)
{
    switch (command) {
    case ID_TB_CONNECT:
        return Draw(kSize, [](QPainter& p) {
            p.setPen(QPen(kGreen, 2.5));
            p.drawLine(QPointF(1, 8), QPointF(15, 8));
            p.setPen(QPen(kInk, 1));
            p.setBrush(kGreen);
            // The two halves meet at x 8 on an unbroken line; the disconnect picture below has a
            // gap between them instead.
            p.drawRect(QRectF(4, 4, 4, 8));
            p.drawRect(QRectF(8, 5, 4, 6));
        });
    case ID_TB_DISCONNECT:
        return Draw(kSize, [](QPainter& p) {
            p.setPen(QPen(kRed, 2.5));
            p.drawLine(QPointF(1, 8), QPointF(4, 8));
            p.drawLine(QPointF(12, 8), QPointF(15, 8));
            p.setPen(QPen(kInk, 1));
            p.setBrush(kRed);
            p.drawRect(QRectF(3, 4, 3, 8));
            p.drawRect(QRectF(10, 5, 3, 6));
            // The slanted stroke stands in the gap between the halves, which end at 6 and begin at
            // 10.
            p.drawLine(QPointF(7, 3), QPointF(9, 13));
        });
    case ID_ZOOM_IN:
        return Draw(kSize, [](QPainter& p) { Magnifier(p, true); });
    case ID_ZOOM_OUT:
        return Draw(kSize, [](QPainter& p) { Magnifier(p, false); });
    case ID_SIZE_UP:
        return Draw(kSize, [](QPainter& p) { SizeArrow(p, true); });
    case ID_SIZE_DOWN:
        return Draw(kSize, [](QPainter& p) { SizeArrow(p, false); });
    case ID_IMAGE_SETTINGS:
        return Draw(kSize, [](QPainter& p) {
            p.setPen(QPen(QColor(200, 140, 0), 1.5));
            // Eight rays, 45 degrees apart. The save and restore around each keep the shift and
            // the rotation from adding up, and leave the disc below in plain coordinates.
            for (int i = 0; i < 8; ++i) {
                p.save();
                p.translate(8, 8);
                p.rotate(45.0 * i);
                p.drawLine(QPointF(0, 5), QPointF(0, 7.5));
                p.restore();
            }
            p.setBrush(QColor(255, 200, 40));
            p.drawEllipse(QPointF(8, 8), 3.5, 3.5);
        });
    case ID_UPDATE_DATA:
        return Draw(kSize, [](QPainter& p) {
            p.setPen(QPen(kGreen, 2));
            // drawArc counts in sixteenths of a degree and runs anticlockwise. From the top it
            // covers 270 degrees, leaving the upper right quarter open for the arrowhead.
            p.drawArc(QRectF(2.5, 2.5, 11, 11), 90 * 16, 270 * 16);
            Triangle(p, {8, 0.5}, {8, 5.5}, {12, 3}, kGreen);
        });
    case ID_CONNECTION_INFO:
        return Draw(kSize, [](QPainter& p) {
            p.setPen(Qt::NoPen);
            p.setBrush(kBlue);
            p.drawEllipse(QPointF(8, 8), 7, 7);
            Letter(p, QStringLiteral("i"), Qt::white);
        });
    case ID_INTERLACE:
        return Draw(kSize, [](QPainter& p) {
            // Lines at 2, 6 and 10 are blue, those at 4, 8 and 12 dark, like the two fields of an
            // interlaced picture.
            for (int y = 2; y < 14; y += 2)
                p.fillRect(QRectF(1, y, 14, 1), y % 4 ? kBlue : kInk);
        });
    case ID_FLIP_VIDEO:
        return Draw(kSize, [](QPainter& p) {
            Triangle(p, {8, 1}, {3, 7}, {13, 7}, kBlue);
            // The mirror image of the upper triangle, in a paler blue.
            Triangle(p, {8, 15}, {3, 9}, {13, 9}, QColor(150, 190, 235));
        });
    case ID_SINGLE_CAM:
        return Draw(kSize, [](QPainter& p) { Grid(p, 1, 1); });
    case ID_QUAD_CAM:
        return Draw(kSize, [](QPainter& p) { Grid(p, 2, 2); });
    case ID_NINE_CAM:
        return Draw(kSize, [](QPainter& p) { Grid(p, 3, 3); });
    case ID_TWELVE_CAM:
        return Draw(kSize, [](QPainter& p) { Grid(p, 4, 3); });
    case ID_MOVIE_FIRST:
        return Draw(kSize, [](QPainter& p) {
            // The bar covers 2 to 4, the first arrow 4 to 9 and the second 9 to 14, so the parts
            // touch without overlapping.
            Bar(p, 2);
            Arrow(p, 4, -1);
            Arrow(p, 9, -1);
        });
    case ID_MOVIE_BACK:
        return Draw(kSize, [](QPainter& p) { Arrow(p, 5, -1); });
    case ID_MOVIE_BACK_MULTI:
        return Draw(kSize, [](QPainter& p) {
            Arrow(p, 2, -1);
            Arrow(p, 8, -1);
        });
    case ID_MOVIE_FORWARD_MULTI:
        return Draw(kSize, [](QPainter& p) {
            Arrow(p, 8, 1);
            Arrow(p, 14, 1);
        });
    case ID_MOVIE_FORWARD:
        return Draw(kSize, [](QPainter& p) { Arrow(p, 11, 1); });
    case ID_MOVIE_LAST:
        return Draw(kSize, [](QPainter& p) {
            // The same picture as ID_MOVIE_FIRST, mirrored: arrows from 2 to 7 and 7 to 12, then
            // the bar up to 14.
            Arrow(p, 7, 1);
            Arrow(p, 12, 1);
            Bar(p, 12);
        });
    case ID_MOVIE_PLAY:
        return Draw(kSize, [](QPainter& p) { Triangle(p, {3, 2}, {3, 14}, {14, 8}, kGreen); });
    case ID_FILE_OPEN:
        return Draw(kSize, [](QPainter& p) {
            p.setBrush(QColor(240, 200, 90));
            p.drawRect(QRectF(1.5, 4.5, 12, 9));
            p.drawRect(QRectF(1.5, 3, 5, 1.5));
        });
    case ID_FILE_SAVE:
        return Draw(kSize, [](QPainter& p) {
            p.setBrush(kBlue);
            p.drawRect(QRectF(1.5, 1.5, 13, 13));
            p.fillRect(QRectF(4, 2, 8, 5), Qt::white);
            p.fillRect(QRectF(5, 10, 6, 4), QColor(200, 200, 200));
        });
    case ID_EDIT_CUT:
        return Draw(kSize, [](QPainter& p) {
            p.drawLine(QPointF(4, 1), QPointF(11, 10));
            p.drawLine(QPointF(12, 1), QPointF(5, 10));
            p.drawEllipse(QPointF(4, 12.5), 2.5, 2.5);
            p.drawEllipse(QPointF(12, 12.5), 2.5, 2.5);
        });
    case ID_EDIT_COPY:
        return Draw(kSize, [](QPainter& p) {
            Page(p, QRectF(1.5, 1.5, 8, 10));
            // Painted second, so that its white sheet hides part of the page behind it.
            Page(p, QRectF(6.5, 4.5, 8, 10));
        });
    case ID_EDIT_PASTE:
        return Draw(kSize, [](QPainter& p) {
            p.setBrush(QColor(190, 140, 80));
            p.drawRect(QRectF(1.5, 2.5, 10, 12));
            Page(p, QRectF(6.5, 6.5, 8, 8));
        });
    case ID_FILE_PRINT:
        return Draw(kSize, [](QPainter& p) {
            Page(p, QRectF(4.5, 1.5, 7, 6));
            p.setBrush(QColor(190, 190, 190));
            p.drawRect(QRectF(1.5, 7.5, 13, 6));
        });
    case ID_APP_ABOUT:
        return Draw(kSize, [](QPainter& p) { Letter(p, QStringLiteral("?"), kBlue); });
    case ID_CONTEXT_HELP:
        return Draw(kSize, [](QPainter& p) {
            Triangle(p, {1, 1}, {1, 12}, {8, 8}, kInk);
            // Moves the letter's square 4 to the right, so that the question mark stands beside
            // the pointer and not on top of it.
            p.translate(4, 0);
            Letter(p, QStringLiteral("?"), kBlue);
        });
    default:
        return {};
    }
}

// The icon theme names of the buttons that have a fitting one; the others
// keep the program's own picture.
const char* ThemeName(unsigned command)
{
    // The size, interlace and camera layout buttons have no name here and so go straight to
    // Picture.
    switch (command) {
    case ID_TB_CONNECT:
        return "network-connect";
    case ID_TB_DISCONNECT:
        return "network-disconnect";
    case ID_ZOOM_IN:
        return "zoom-in";
    case ID_ZOOM_OUT:
        return "zoom-out";
    case ID_IMAGE_SETTINGS:
        return "preferences-desktop-display";
    case ID_UPDATE_DATA:
        return "view-refresh";
    case ID_CONNECTION_INFO:
        return "dialog-information";
    case ID_FLIP_VIDEO:
        return "object-flip-vertical";
    case ID_MOVIE_FIRST:
        return "go-first";
    case ID_MOVIE_BACK:
        return "go-previous";
    case ID_MOVIE_BACK_MULTI:
        return "media-seek-backward";
    case ID_MOVIE_FORWARD_MULTI:
        return "media-seek-forward";
    case ID_MOVIE_FORWARD:
        return "go-next";
    case ID_MOVIE_LAST:
        return "go-last";
    case ID_MOVIE_PLAY:
        return "media-playback-start";
    case ID_FILE_OPEN:
        return "document-open";
    case ID_FILE_SAVE:
        return "document-save";
    case ID_EDIT_CUT:
        return "edit-cut";
    case ID_EDIT_COPY:
        return "edit-copy";
    case ID_EDIT_PASTE:
        return "edit-paste";
    case ID_FILE_PRINT:
        return "document-print";
    case ID_APP_ABOUT:
        return "help-about";
    case ID_CONTEXT_HELP:
        return "help-contextual";
    default:
        return nullptr;
    }
}

// The theme the installation brings (scripts/install-deps.sh).
constexpr const char* kInstalledTheme = "breeze";

// The desktop's icon theme, with the installed one behind it for the names
// the desktop's lacks; without a desktop theme (no desktop session, or the
// headless platform, which searches no system folder) the installed one.
void UseIconTheme()
{
    // Theme name and search paths belong to the whole program, so they are set once, however many
    // buttons ask for an icon.
    static std::once_flag once;
    std::call_once(once, [] {
        // The folders already searched keep their place in front; the system's icon folders are
        // added behind them, and those already listed are skipped.
        QStringList paths = QIcon::themeSearchPaths();
        for (const QString& folder : QStandardPaths::locateAll(
                 QStandardPaths::GenericDataLocation, QStringLiteral("icons"), QStandardPaths::LocateDirectory))
            if (!paths.contains(folder))
                paths << folder;
        QIcon::setThemeSearchPaths(paths);
        // A theme that is already chosen stays in front. Its fallback is replaced only if it is
        // unset or "hicolor", the common base theme; a different fallback is kept.
        if (QIcon::themeName().isEmpty())
            QIcon::setThemeName(QString::fromLatin1(kInstalledTheme));
        else if (QIcon::fallbackThemeName().isEmpty() || QIcon::fallbackThemeName() == QLatin1String("hicolor"))
            QIcon::setFallbackThemeName(QString::fromLatin1(kInstalledTheme));
    });
}

// Disabled: grey and faint, so that it cannot pass for an enabled button
// whatever the style does with it.
QPixmap Faded(const QPixmap& picture)
{
    // This format keeps 32 bits per pixel with colour and alpha apart, which the QRgb access below
    // and the separate change of both rely on.
    QImage grey = picture.toImage().convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < grey.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(grey.scanLine(y));
        for (int x = 0; x < grey.width(); ++x) {
            // Halving the grey and adding 128 lifts it into the range 128 to 255: the dark ink of
            // 40 becomes 148, white stays 255. The alpha falls to 35 percent, so an opaque 255
            // becomes 89 and transparent pixels stay transparent.
            const int level = 128 + qGray(line[x]) / 2;
            line[x] = qRgba(level, level, level, qAlpha(line[x]) * 35 / 100);
        }
    }
    return QPixmap::fromImage(grey);
}

} // namespace

// Returns the icon of a command, with the theme's picture preferred to the painted one. A command
// that has neither gets an empty QIcon.
QIcon ToolBarImage(unsigned command)
{
    UseIconTheme();
    QPixmap picture;
    if (const char* name = ThemeName(command)) {
        // A name that neither the theme nor its fallback has gives a null icon, and the picture
        // stays null for the next step.
        const QIcon themed = QIcon::fromTheme(QString::fromLatin1(name));
        if (!themed.isNull())
            picture = themed.pixmap(kSize, kSize);
    }
    // Also catches a theme icon that yields no pixmap at this size.
    if (picture.isNull())
        picture = Picture(command);
    if (picture.isNull())
        return QIcon();
    QIcon icon(picture);
    // Given explicitly, because Qt would otherwise derive the disabled look from the normal
    // picture in the way of the current style.
    icon.addPixmap(Faded(picture), QIcon::Disabled);
    return icon;
}

// Three speakers of the same shape in blue, dark grey and green. The order matters to a caller
// that picks them by index.
QList<QPixmap> AudioChannelImages()
{
    const auto speaker = [](const QColor& color) {
        // 18 wide instead of 16, which leaves room for the sound wave on the right.
        return Draw(18, [color](QPainter& p) {
            p.setPen(Qt::NoPen);
            p.setBrush(color);
            p.drawRect(QRectF(2, 6, 4, 5));
            Triangle(p, {4, 8.5}, {10, 2}, {10, 15}, color);
            p.setPen(QPen(color, 1.2));
            p.setBrush(Qt::NoBrush);
            // From 60 degrees below to 60 above the direction to the right, in sixteenths of a
            // degree: the wave in front of the cone.
            p.drawArc(QRectF(8, 4, 8, 9), -60 * 16, 120 * 16);
        });
    };
    return {speaker(kBlue), speaker(kInk), speaker(kGreen)};
}
