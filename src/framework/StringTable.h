#pragma once

#include <QString>

#include <string>

// The program's string table: the numbered texts of its resources, as bytes
// the way the program's files and messages hold them.
enum StringId : unsigned {
    IDS_PLEASE_WAIT = 2005,
    IDS_SAVING_DATA = 2014,
    IDS_BAR_FONT_FACE = 105,
    IDS_MAIN_TOOLBAR = 501,
    IDS_DISCONNECTED = 2000,
    IDS_CONNECTED_TO = 2001,
    IDS_CONNECTING_TO = 2002,
    IDS_SITE_MISSING = 10001,
    IDS_NO_PROCESSOR_CAPTION = 10012,
    IDS_NO_PROCESSOR_TEXT = 10013,
    IDS_STATUS_CONNECTING = 18000,
    IDS_STATUS_CONNECTED = 18001,
    IDS_STATUS_GETTING_CONFIGURATION = 18004,
    IDS_STATUS_CONFIGURATION_PROBLEM = 18007,
    IDS_STATUS_NO_PROCESSOR = 18008,
    IDS_BUTTON_OK = 20000,
    IDS_BUTTON_DISCONNECT = 20001,
    IDS_LABEL_CUSTOMER = 25000,
    IDS_LABEL_SITE = 25001,
    IDS_LABEL_ADDRESS = 25002,
    IDS_LABEL_CONTACT_PHONE = 25003,
    IDS_LABEL_CONTACT_FAX = 25004,
    IDS_LABEL_CONTACT_NAME = 25005,
    IDS_LABEL_STATUS = 25006,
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

    IDS_LOADING_MOTION_TIMES = 5010,
    IDS_UNIT_IP_ADDRESS = 5100,
    IDS_PELLORIN_SERVER = 5104,
    IDS_PREFERENCES = 7000,
    IDS_SITE_LIST_FILTER = 7001,
    // Play rates of the video tool bar.
    IDS_PLAY_FULL = 2800,
    IDS_PLAY_REAL = 2801,
    IDS_PLAY_100MS = 2802,
    IDS_PLAY_175MS = 2803,
    IDS_PLAY_250MS = 2804,
    IDS_PLAY_500MS = 2805,
    IDS_PLAY_1S = 2806,
    IDS_PLAY_2S = 2807,
    IDS_PLAY_3S = 2808,
    IDS_PLAY_5S = 2809,
    IDS_PLAY_REAL_DIV10 = 2810,
    IDS_PLAY_REAL_DIV5 = 2811,
    IDS_PLAY_REAL_DIV4 = 2812,
    IDS_PLAY_REAL_DIV3 = 2813,
    IDS_PLAY_REAL_DIV2 = 2814,
    IDS_PLAY_REAL_X2 = 2815,
    IDS_PLAY_REAL_X3 = 2816,
    IDS_PLAY_REAL_X5 = 2817,
    IDS_PLAY_REAL_X10 = 2818,
    // Sizes the status bar's connection pane.
    IDS_CONNECTION_PANE = 32800,
    IDS_AUDIO_CAPTION = 33210,
    // Labels of the telemetry picture.
    IDS_TELEMETRY_BRAKE = 3500,
    IDS_TELEMETRY_ACCEL = 3501,
    IDS_TELEMETRY_SPEED = 3503,

    IDS_APP_NAME = 57344,
    IDS_IDLE_MESSAGE = 57345,
};

// Tool-bar buttons and menu commands also have a text under their command
// number: the fly-by help, then after a line break the tool tip.

// The text of the id, empty for an id the table does not hold.
std::string LoadString(unsigned id);
QString LoadQString(unsigned id);
