// The main form's controls, by the numbers they carry in the dialog. The Qt
// form uses the numbers as object names, so code and tests find a control by
// its id.
#pragma once

namespace velmora {

enum ControlId : int {
    kLogoPreview = 1000,
    kBackgroundPicture = 1001,
    kSingleWriteButton = 1003,
    kStopButton = 1004,
    kProtocolBox = 1006,
    kCounter = 1007,
    kCommGroup = 1008,
    kWriteGroup = 1009,
    kLampWriting = 1011,
    kLabelWriting = 1012,
    kLampNoInstrument = 1013,
    kAutoWriteButton = 1014,
    kStatusBanner = 1015,
    kLabelNoInstrument = 1016,
    kLampWritten = 1017,
    kLabelWritten = 1018,
    kPathEdit = 1019,
    kChooseBitmapButton = 1020,
    kAddressEdit = 1021,
    kComBox = 1022,
    kProgressBar = 1023,
    kLampFailed = 1024,
    kLabelFailed = 1025,
    kBaudBox = 1029,
    kDisplaySwitchBox = 1030,
};

// The status legend: four lamps and their labels, hidden at the first write.
inline constexpr ControlId kLegendControls[] = {
    kLampWriting, kLabelWriting, kLampNoInstrument, kLabelNoInstrument,
    kLampWritten, kLabelWritten, kLampFailed,       kLabelFailed,
};

}  // namespace velmora
