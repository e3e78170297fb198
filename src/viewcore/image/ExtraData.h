#pragma once

#include "platform/DateTime.h"
#include "viewcore/image/ImagingImage.h"

#include <QFont>
#include <QRect>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

// Vehicle telemetry measured with an image (block type 1).
struct STelemetryData {
    int32_t Version = 0;
    int32_t Brake = 0;    // brake applied when non-zero
    int32_t Accel = 0;    // accelerator reading
    int32_t AccelMax = 0; // reading at full travel
    int32_t AccelMin = 0; // reading at rest
    float Speed = 0;      // may be negative
    int32_t NotUsed = 0;
    float Aux = 0;       // written only to the CSV line
    int32_t LoggerA = 0; // G-force readings of the logger and their zero points
    int32_t LoggerB = 0;
    int32_t LoggerZeroA = 0;
    int32_t LoggerZeroB = 0;
    int32_t VideoA = 0; // G-force readings of the video unit and their zero points
    int32_t VideoB = 0;
    int32_t VideoZeroA = 0;
    int32_t VideoZeroB = 0;
    int32_t Gear = 0; // 0: no gear shown
};

// An audio block (type 3).
struct SAudioData {
    int32_t ValueA = 0;
    int32_t ValueB = 0;
    int32_t DataLength = 0;
    std::vector<uint8_t> Data;
};

// A police text item (type 4).
struct SPoliceData {
    int32_t ShortValue = 0; // the item's 16-bit value
    uint32_t LongValue = 0; // the item's 32-bit value
    std::string Text;
};

// A GPS position (type 5).
struct SGPSData {
    int32_t Version = 0;
    int32_t Values[5] = {}; // stored, not shown
    int32_t Value16 = 0;    // stored, not shown
    bool Valid = false;
    int32_t LatDegrees = 0;
    int32_t LatMinutes = 0;
    int32_t LatFraction = 0; // ten-thousandths of a minute
    bool North = false;
    int32_t LonDegrees = 0;
    int32_t LonMinutes = 0;
    int32_t LonFraction = 0;
    bool East = false;
    int32_t Speed = 0;
    int32_t Heading = 0; // degrees
};

// A speed measurement (type 6).
struct SSpeedData {
    int32_t Version = 0;
    int32_t Speed = 0;
    int32_t SecondSpeed = 0;
    double Distance = 0;
    bool Metric = false; // km/h and metres, else mph and feet
};

// What the telemetry picture shows, worked out from a telemetry record.
struct STelemetryFigures {
    int accelPercent = 0;  // 0 when the accelerator's travel is not known
    int speedPercent = 0;  // full scale at 320, limited to 0..100
    std::string speedText; // "%d", with "*" after it for a negative speed
    std::string loggerA;   // readings less their zero points
    std::string videoA;
    std::string videoB;
    std::string gearText; // empty for gear 0; "*" after a negative gear
};
STelemetryFigures TelemetryFigures(const STelemetryData& telemetry);

// The face of the telemetry texts: "Arial" as this machine resolves it (a
// metric twin, or the sans face fontconfig falls back to), resolved once;
// and that face at a pixel size.
QFont TelemetryFace();
QFont TelemetryFont(const QFont& face, int pixelSize);

// Where the telemetry picture of width x height writes its texts, and the
// pixel size of the one font of the face they share: the largest, up to the
// picture's line height, at which every text's letters, centred in its
// rectangle, stay inside it, so that no text is cut or runs into its
// neighbour, whatever room the face keeps above and below its letters.
struct STelemetryText {
    QRect rect;
    std::string text;
};
struct STelemetryTextLayout {
    std::vector<STelemetryText> texts;
    int fontPixelSize = 1;
};
STelemetryTextLayout TelemetryTextLayout(int width, int height, const STelemetryFigures& figures,
                                         const QFont& face = TelemetryFace());

// The extra data a unit sends behind an image's pixels: a chain of typed
// blocks (telemetry, value list, audio, police items, GPS position, speed
// measurement), one image's worth, and the telemetry picture drawn from it.
class CExtraData {
public:
    // Clears, then reads the header value and the chain from the image
    // data. A chain that does not fit is read up to the first block that
    // does not, silently.
    void Parse(const uint8_t* data, size_t length);
    void Clear();

    bool GetGPSData(SGPSData& gps) const;
    bool GetSpeedData(SSpeedData& speed) const;

    // A new width x height picture of the telemetry (bars and figures);
    // null without a telemetry record or when the image cannot be made.
    // With a CSV stream that is good, one line for the image is written to
    // it; time may be null ("X" stands in for it).
    ImageHandle DrawTelemetry(int width, int height, std::ostream* csv, const CDateTime* time) const;

    std::optional<int32_t> HeaderValue;
    std::optional<STelemetryData> Telemetry;
    std::vector<double> ValueList;
    std::vector<SAudioData> AudioBlocks;
    std::vector<SPoliceData> PoliceItems;
    std::optional<SGPSData> GPS;
    std::optional<SSpeedData> SpeedCheck;

private:
    void ReadBlock(uint32_t type, const uint8_t* payload, size_t length);
};
