#pragma once

#include <QString>

#include <string>

// The program's string table: the numbered texts of its resources, as bytes
// the way the program's files and messages hold them.
enum StringId : unsigned {
    IDS_INCORRECT_USER = 2114,
    IDS_INCORRECT_USER_CAPTION = 2115,

    // Keys of the command-line options, in the order they are read.
    IDS_OPT_USER = 2600,
    IDS_OPT_PASSWORD = 2601,
    IDS_OPT_CUSTOMER = 2602,
    IDS_OPT_SITE = 2603,
    IDS_OPT_CAMERA = 2604,
    IDS_OPT_VIEW = 2605,
    IDS_OPT_SAVE = 2606,
    IDS_OPT_RECONNECT = 2607,
    IDS_OPT_CONNECTION = 2608,
    IDS_OPT_CROP_LEFT = 2609,
    IDS_OPT_CROP_RIGHT = 2610,
    IDS_OPT_CROP_TOP = 2611,
    IDS_OPT_CROP_BOTTOM = 2612,
    IDS_OPT_SCALE = 2613,
    IDS_OPT_THUMB = 2614,
    IDS_OPT_PRENAME = 2615,
    IDS_OPT_FTP_ADDRESS = 2616,
    IDS_OPT_FTP_FOLDER = 2617,
    IDS_OPT_FTP_USER = 2618,
    IDS_OPT_FTP_PASSWORD = 2619,
    IDS_OPT_PARAM_FILE = 2620,
    IDS_OPT_SAVE_CT = 2621,
    IDS_OPT_JPEG_QUALITY = 2622,
    IDS_OPT_MAX_CONN_TIME = 2623,
    IDS_OPT_RECONNECT_TIME = 2624,
    IDS_OPT_HIST_START = 2625,
    IDS_OPT_HIST_END = 2626,
    IDS_OPT_LIMIT_CAM_VIEW = 2627,

    // Labels of the telemetry picture.
    IDS_TELEMETRY_BRAKE = 3500,
    IDS_TELEMETRY_ACCEL = 3501,
    IDS_TELEMETRY_SPEED = 3503,

    IDS_APP_NAME = 57344,
};

// The text of the id, empty for an id the table does not hold.
std::string LoadString(unsigned id);
QString LoadQString(unsigned id);
