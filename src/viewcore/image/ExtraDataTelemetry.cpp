#include "viewcore/image/ExtraData.h"

#include "framework/StringTable.h"
#include "viewcore/image/ImageLimits.h"
#include "viewcore/image/TextMask.h"

#include <QFont>
#include <QFontInfo>
#include <QImage>
#include <QPainter>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>

namespace {

std::string Number(int value)
{
    return std::to_string(value);
}

// The magnitude as a whole number with "*" after it when the value is
// negative.
std::string Magnitude(double value)
{
    const double magnitude = std::fabs(value);
    const int whole = std::isfinite(magnitude) && magnitude < INT_MAX ? static_cast<int>(magnitude) : INT_MAX;
    return Number(whole) + (value < 0 ? "*" : "");
}

// A rectangle given by its left, top, right and bottom edges, the right and
// bottom ones outside it.
QRect Edges(int left, int top, int right, int bottom)
{
    return QRect(left, top, right - left, bottom - top);
}

constexpr int kTextFlags = Qt::AlignHCenter | Qt::AlignVCenter | Qt::TextSingleLine;

bool FitsEveryText(const std::vector<STelemetryText>& texts, const QFont& face, int pixelSize)
{
    const QFont font = TelemetryFont(face, pixelSize);
    // Nimbus Sans takes a line of 1.4 times its size, DejaVu Sans 1.16: the
    // letters themselves are measured.
    return std::all_of(texts.begin(), texts.end(), [&](const STelemetryText& item) {
        return TextInkFits(font, item.rect.size(), kTextFlags, QString::fromStdString(item.text));
    });
}

class TelemetryPainter {
public:
    TelemetryPainter(QImage& canvas, const QFont& font)
        : m_painter(&canvas)
    {
        m_painter.setFont(font);
    }

    bool IsActive() const { return m_painter.isActive(); }

    void Text(const STelemetryText& item)
    {
        m_painter.setPen(Qt::black);
        m_painter.drawText(item.rect, kTextFlags, QString::fromStdString(item.text));
    }

    void Box(const QRect& rect, const QColor& outline, const QColor& fill)
    {
        m_painter.setPen(QPen(outline, 3));
        m_painter.setBrush(fill);
        m_painter.drawRect(rect);
    }

    // A bar between left and right that is filled from bottom up to the
    // percentage of its height.
    void Bar(int left, int right, int bottom, int percent)
    {
        Box(Edges(left, 2, right, bottom), Qt::black, Qt::white);
        Box(Edges(left, bottom - (bottom - 2) * percent / 100, right, bottom), Qt::black, Qt::black);
    }

private:
    QPainter m_painter;
};

} // namespace

QFont TelemetryFace()
{
    // Resolved once, so that every layout and every picture take the same
    // face whatever the machine substitutes for the name.
    static const QString family = QFontInfo(QFont(QStringLiteral("Arial"))).family();
    return QFont(family);
}

QFont TelemetryFont(const QFont& face, int pixelSize)
{
    QFont font(face);
    font.setPixelSize(std::max(1, pixelSize));
    return font;
}

STelemetryFigures TelemetryFigures(const STelemetryData& t)
{
    STelemetryFigures f;
    const int travel = t.AccelMax - t.AccelMin;
    f.accelPercent = travel >= 1 ? (t.Accel - t.AccelMin) * 100 / travel : 0;
    const double speed = std::fabs(double(t.Speed));
    const double whole = std::isfinite(speed) ? std::trunc(std::min(speed, 1e6)) : 1e6;
    f.speedPercent = std::clamp(static_cast<int>(whole * 100 * 0.003125), 0, 100);
    f.speedText = Magnitude(t.Speed);
    f.loggerA = Number(t.LoggerA - t.LoggerZeroA);
    f.videoA = Number(t.VideoA - t.VideoZeroA);
    f.videoB = Number(t.VideoB - t.VideoZeroB);
    if (t.Gear != 0)
        f.gearText = Magnitude(t.Gear);
    return f;
}

STelemetryTextLayout TelemetryTextLayout(int width, int height, const STelemetryFigures& figures, const QFont& face)
{
    const int W = width, H = height, L = H / 12;
    auto percentOfW = [W](int percent) { return W * percent / 100; };
    STelemetryTextLayout layout;
    auto add = [&](int left, int top, int right, int bottom, std::string text) {
        layout.texts.push_back({Edges(left, top, right, bottom), std::move(text)});
    };
    add(percentOfW(56), H - 2 * L, percentOfW(78) - 1, H - L - 1, LoadString(IDS_TELEMETRY_BRAKE));
    add(percentOfW(78), H - 2 * L, W - 1, H - L - 1, LoadString(IDS_TELEMETRY_ACCEL));
    add(percentOfW(78), H - L, W - 1, H - 1, Number(figures.accelPercent) + "%");
    add(percentOfW(34), H - 2 * L, percentOfW(56) - 1, H - L - 1, LoadString(IDS_TELEMETRY_SPEED));
    add(percentOfW(34), H - L, percentOfW(56) - 1, H - 1, figures.speedText);
    // The G-force column, and the gear below it.
    const int right = percentOfW(34) - 1;
    const std::string column[] = {"G-Force", "Logger", figures.loggerA, "Video", figures.videoA, figures.videoB};
    for (int row = 0; row < 6; ++row)
        add(0, row * L, right, (row + 1) * L, column[row]);
    if (!figures.gearText.empty()) {
        add(0, 7 * L, right, 8 * L, "Gear");
        add(0, 8 * L, right, 9 * L, figures.gearText);
    }
    // The line height is where the picture's layout puts the font; smaller
    // where a text's letters would not fit their rectangle: the largest size
    // that fits, found by halving (the picture is drawn for every frame).
    layout.fontPixelSize =
        LargestFitting(std::max(1, L), [&](int size) { return FitsEveryText(layout.texts, face, size); });
    return layout;
}

ImageHandle CExtraData::DrawTelemetry(int width, int height, std::ostream* csv, const CDateTime* time) const
{
    if (!Telemetry || !ImageSizeAllowed(width, height))
        return nullptr;
    const STelemetryData& t = *Telemetry;
    const STelemetryFigures figures = TelemetryFigures(t);
    const QFont face = TelemetryFace();
    const STelemetryTextLayout layout = TelemetryTextLayout(width, height, figures, face);
    const int W = width, H = height, L = H / 12;
    auto percentOfW = [W](int percent) { return W * percent / 100; };

    QImage canvas(W, H, QImage::Format_RGB32);
    if (canvas.isNull())
        return nullptr;
    canvas.fill(Qt::white);
    bool drawn = false;
    {
        TelemetryPainter painter(canvas, TelemetryFont(face, layout.fontPixelSize));
        if (painter.IsActive()) {
            const int barBottom = H - 2 * L - 2;
            const QRect brake = Edges(percentOfW(56) + 2, 2, percentOfW(78) - 2, barBottom);
            if (t.Brake != 0)
                painter.Box(brake, Qt::red, Qt::red);
            else
                painter.Box(brake, Qt::black, Qt::white);
            painter.Bar(percentOfW(78) + 2, W - 2, barBottom, figures.accelPercent);
            painter.Bar(percentOfW(34) + 2, percentOfW(56) - 2, barBottom, figures.speedPercent);
            for (const STelemetryText& item : layout.texts)
                painter.Text(item);
            drawn = true;
        }
    }

    if (csv != nullptr && csv->good()) {
        const std::string when = time != nullptr ? time->Format("%d/%m/%Y %H:%M:%S") : "X";
        char line[512];
        std::snprintf(line, sizeof line, "%s,%0.2f,%0.2f,%d,%d,%d,%d\n", when.c_str(), double(t.Aux), double(t.Speed),
                      t.Accel, t.Brake, t.LoggerA, t.Gear);
        *csv << line;
    }

    // Without the picture the image stays as made: black.
    return drawn ? ImagingImage::FromPicture(canvas) : ImagingImage::Create(W, H);
}
