#pragma once

// Command numbers of the menus, accelerators and tool bars, and the form
// numbers of the screens.
enum CommandId : unsigned {
    // File
    ID_FILE_NEW = 57600,
    ID_FILE_OPEN = 57601,
    ID_FILE_SAVE = 57603,
    ID_FILE_SAVE_AS = 57604,
    ID_FILE_PRINT_SETUP = 57606,
    ID_FILE_PRINT = 57607,
    ID_FILE_PRINT_PREVIEW = 57609,
    ID_FILE_MRU_FIRST = 57616,
    ID_APP_ABOUT = 57664,
    ID_APP_EXIT = 57665,
    ID_FILE_SAVE_AVI = 32782,
    ID_PREFERENCES = 32787,

    // Edit (accelerators only; nothing handles them)
    ID_EDIT_COPY = 57634,
    ID_EDIT_CUT = 57635,
    ID_EDIT_PASTE = 57637,
    ID_EDIT_UNDO = 57643,
    ID_NEXT_PANE = 57680,
    ID_PREV_PANE = 57681,

    // Action
    ID_EDIT_SITE_LIST = 32771,
    ID_CONNECT = 32772,
    ID_DISCONNECT = 32773,
    ID_EDIT_SITE_CONFIG = 32774,
    ID_EDIT_USER_LIST = 32775,
    ID_SET_INTERNET_DIAL = 32777,
    ID_RESET_SYSTEM = 32778,
    ID_SPECIAL_FUNCTION = 32779,
    ID_AUTO_TEST = 32789,

    // View
    ID_IO_STATUS = 32780,
    ID_LIVE_IMAGES = 32783,
    ID_HISTORY_IMAGES = 32784,
    ID_SAVE_HISTORY_IMAGES = 32785,
    ID_SAVE_POLICE_FILES = 32788,
    ID_INPUT_HISTORY = 32792,
    ID_VIEW_TOOLBAR = 59392,
    ID_VIEW_STATUS_BAR = 59393,

    // Tools
    ID_SYSTEM_VERSION = 32791,

    // Help
    ID_HELP_FINDER = 57667,
    ID_CONTEXT_HELP = 57669,
    ID_HELP = 57670,
    ID_DEFAULT_HELP = 57671,
};

enum FormId : unsigned {
    IDD_MAIN_VIEW = 101,
    IDD_SITE_LIST = 133,
    IDD_CONNECTING = 134,
    IDD_REQUEST_HISTORY = 135,
    IDD_CONFIG_MAIN = 138,
    IDD_PASSWORD_LIST = 142,
    IDD_AUTO_MAIN = 156,
    IDD_REQUEST_SAVE_HISTORY = 170,
    IDD_REQUEST_POLICE_HISTORY = 177,

    // The number of the installed view, and the number the framework's
    // first view carries until the first form replaces it.
    AFX_IDW_PANE_FIRST = 59648,
    AFX_IDW_PANE_FIRST_REPLACED = 59649,
};
