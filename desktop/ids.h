#pragma once
// Named identifiers of the desktop program's commands and controls. The numbers are part of
// the program's behaviour (they name the controls as object names, key the tooltip tables and
// the settings of the menus) and stay as they are; the code and the tests use the names.

#include <cstdint>

namespace rr {

/// Commands of the main window: menu entries, accelerators and toolbar buttons.
enum Command : int32_t {
    kCmdOpen = 402,
    kCmdExit = 404,
    kCmdHelpContents = 405,
    kCmdEquipmentDocument = 406,
    kCmdQuickStart = 407,
    kCmdInfo = 409,
    kCmdSave = 410,
    kCmdUndo = 429,
    kCmdAddLogo = 430,
    kCmdAbout = 442,
    kCmdCompileAutomatic = 444,
    kCmdCompileManual = 445,
    kCmdTooltips = 478,
    kCmdWebPage = 479,
    kCmdSoundOff = 487,
    kCmdPanoMetadata = 488,  ///< "Save 360 metadata" (kept in the program's state, not in the settings record)
    kCmdViewerSize1 = 509,   ///< 509..514: viewer sizes 300x224 to 640x480
    kCmdViewerSize4 = 512,
    kCmdViewerSize6 = 514,
    kCmdPortrait = 522,
    kCmdLandscape = 523,
    kCmdOptions = 594,
    kCmdEmblemer = 614,
    kCmdSharpen = 615,
    kCmdLoadUserIni = 616,
    kCmdSaveUserIni = 617,
    kCmdGaussian = 618,
    kCmdAutoAlign = 619,
    kCmdPublishWeb = 620,   ///< File > Publish for the web...
    kCmdSaveProject = 621,  ///< File > Save project...
    kCmdOpenProject = 622,  ///< File > Open project...
    kCmdLevel = 631,        ///< Tools > Level: the whole panorama turned to stand level from the scene
    kCmdSeamLine = 3020,
};

/// Labels of the main window.
enum MainWindowLabel : int32_t {
    kMainProgressLabel = 441,  ///< the progress bar
    kMainTitleLabel = 501,     ///< "Image transformation"
    kMainDateLabel = 504,
    kMainSizeLabel = 505,  ///< " Size of fisheye: ..."
};

/// Controls of the tools panels. A click on one is a panel command of the same number.
enum PanelControl : int32_t {
    kPanelZoomOut = 411,
    kPanelZoomIn = 412,
    kPanelUp = 413,
    kPanelDown = 414,
    kPanelLeft = 415,
    kPanelRight = 416,
    kPanelStop = 417,
    kPanelSelectSorvi1 = 424,
    kPanelSelectSorvi2 = 425,
    kPanelSelectSorvi3 = 427,
    kPanelFixBrightnessNormalised = 428,  ///< "Fix": normalise the masters
    kPanelFixRotation = 432,
    kPanelSaveDistances = 464,
    kPanelRed = 490,  ///< colour adjustment trackbars
    kPanelGreen = 491,
    kPanelBlue = 492,
    kPanelMultiplier1 = 551,
    kPanelMultiplier3 = 552,
    kPanelMultiplier5 = 553,
    kPanelHorzMore = 578,
    kPanelHorzLess = 579,
    kPanelVertLess = 580,
    kPanelVertMore = 581,
    kPanelStitch = 582,
    kPanelSingleMulti = 596,
    kPanelFixBrightness = 598,
    kPanelBrightness1 = 599,  ///< brightness trackbars of Sorvi 1, 2, 3
    kPanelBrightness2 = 600,
    kPanelBrightness3 = 601,
    kPanelFitZoom = 602,
    kPanelMorph = 603,
    kPanelSeamList = 604,
    kPanelRotateRight = 3013,
    kPanelRotateLeft = 3014,
    kPanelFocusStrip = 3015,
    kPanelFocusViewer = 3016,
    kPanelPenSorvi1 = 3022,
    kPanelPenSorvi2 = 3023,
    kPanelPenSorvi3 = 3024,
    kPanelPenEraser = 3025,
    kPanelClearMask = 3027,
    kPanelPenStandard = 3030,
    kPanelTitle = 3031,
    kPanelResetRed = 3231,
    kPanelResetGreen = 3232,
    kPanelResetBlue = 3233,
    kLabelX = 4001,                ///< the selected Sorvi's column
    kLabelY = 4002,                ///< the selected Sorvi's row
    kLabelRotation = 4003,         ///< the selected Sorvi's rotation
    kLabelVert = 4004,             ///< vertical distance
    kLabelHorz = 4005,             ///< horizontal distance
    kLabelZoom = 4006,             ///< the window's zoom
    kPanelAcceptDistances = 4007,  ///< the "Stitch" / "Ready" label
    kPanelClearLogic = 4008,
    kPanelClearLogicBox = 4009,
    kPanelPenSize = 4010,
    kPanelPenSoftness = 4011,
    kPanelResetBrightness1 = 5181,
    kPanelResetBrightness2 = 5182,
    kPanelResetBrightness3 = 5183,
    kPanelNormalise = 5089,
};

/// Controls of the positioning dialog. The keypad shares its numbers with the tools panels'
/// arrow pad.
enum PositioningControl : int32_t {
    kPosUp = 413,
    kPosDown = 414,
    kPosLeft = 415,
    kPosRight = 416,
    kPosStop = 417,
    kPosAutoLock = 431,
    kPosXLabel = 2001,
    kPosYLabel = 2002,
    kPosZoomLabel = 2004,
    kPosSave = 2005,
    kPosAutoLockLabel = 2014,
    kPosZoomStep1 = 2031,  ///< 2031..2033: zoom steps 1x1 to 1x3
    kPosZoomStep2 = 2032,
    kPosZoomStep3 = 2033,
    kPosCentre = 3012,
    kPosZoomLess = 3013,
    kPosZoomMore = 3014,
    kPosClock = 3200,
};

/// Controls of the options dialog.
enum OptionsControl : int32_t {
    kOptOk = 610,
    kOptCancel = 611,
    kOptDefault = 612,
    kOptSave = 613,
    kOptAutoMode = 3012,
    kOptAutoRotate = 3013,
    kOptXPosSorvi3 = 3300,
    kOptXPosSorvi2 = 3301,
    kOptRotateAngle = 3302,
    kOptDistanceHorz = 3303,
    kOptDistanceVert = 3304,
    kOptSeamList = 3305,
    kOptLens = 3306,
    kOptCompileList = 3308,
    kOptFisheyeList = 3309,
    kOptViewerSizeList = 3311,
    kOptQualityList = 3314,
    kOptProjectionList = 3330,  ///< the lens's projection (camera values)
    kOptSaveRenderList = 3331,  ///< what Save writes: the fine render or the engine's panorama
    kOptSaveWidth = 3332,       ///< the fine render's width: 2N, native or pixels
    kOptAutoLock = 3424,
    kOptNormalize = 3425,
    kOptCurrentPosition = 3590,
    kOptLoadDir = 3700,
    kOptSaveDir = 3701,
    kOptBrowseLoad = 3800,
    kOptBrowseSave = 3801,
    kOptSoundOff = 3840,
};

/// Controls of the fisheye set dialog.
enum SetDialogControl : int32_t {
    kSetFolderLabel = 2001,
    kSetBrowse = 2002,
    kSetListCaption = 2003,
    kSetPreviewCaption = 2004,
    kSetSizeLabel = 2005,
    kSetModeList = 2008,
    kSetOpen = 2010,
    kSetAutomatic = 2011,
    kSetName1 = 2101,  ///< 2101..2103: the names of pictures 1 to 3
    kSetNamesGroup = 2104,
    kSetPicture1 = 2121,  ///< 2121..2123: the buttons choosing pictures 1 to 3
    kSetList = 2250,
};

}  // namespace rr
