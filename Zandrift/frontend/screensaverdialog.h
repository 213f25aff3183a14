// The screensaver's settings dialog "Config": the number of bikes, the
// track, sound, fast motion and map mode, with OK and Cancel. It runs in a
// small window of its own and writes the settings file on OK.
#pragma once

#include "Zandrift/frontend/screensaver.h"
#include "platform/framework/dialog.h"
#include "platform/framework/options.h"

enum EScreenSaverDialogControl {
    kSaverOk = 1,
    kSaverCancel = 2,
    kSaverBikesLabel = 1001,
    kSaverTrackLabel = 1002,
    kSaverTrackList = 1004,
    kSaverSound = 1005,
    kSaverBikes = 1006,
    kSaverFastMotion = 1007,
    kSaverMapMode = 1008,
};

// The dialog's client size in pixels.
inline constexpr int kSaverDialogWidth = 279;
inline constexpr int kSaverDialogHeight = 133;

// Adds the dialog's controls and shows the settings: the bike counts "1" to
// "20" with the current one selected, the tracks of "tracks/*.tra" (entries
// of tracks whose side file exists marked ready) with the first entry that
// begins with the track name selected, and the three check boxes.
void CreateScreenSaverDialog(framework::Dialog& dialog, const CScreenSaverSettings& settings);

// OK: the settings take the dialog's values. The track name is the selected
// entry without its ready mark; with no track selected it stays as it was.
void ApplyScreenSaverDialog(const framework::Dialog& dialog, CScreenSaverSettings& settings);

// Shows the dialog in a window until OK or Cancel (or the window closes);
// OK stores the values and saves the settings file. Returns the program's
// exit code: 0, or 1 when there is no display or the file cannot be saved
// (both reported in a message box).
int RunScreenSaverDialog(CScreenSaverSettings& settings, framework::Options options);
