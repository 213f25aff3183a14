// Shared pieces of the menu pages: interface kinds, control identifiers the
// events and the builder both use, and the AI-file helpers.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "Zandrift/bikes/BikeAIHelper.h"  // the AI-file helpers
#include "platform/gfx/states.h"

enum EMenuKind {
    kMenuBike = 3,
    kMenuRider = 4,
    kMenuTrack = 5,
    kMenuDetails = 6,
    kMenuAdvancedAI = 7,
    kMenuOptions = 8,
};

enum EMenuControl {
    kMenuTrackName = 8,
    kMenuGo = 11,
    kMenuBack = 12,
    kMenuCameraDir = 4,
    kMenuCameraAngle = 5,
    kMenuTrackList = 15,
    kMenuAdvancedAIMessage = 116,  // the line saying what the Advanced AI page's last action did
    kMenuDetailsLabel = 200,
    kMenuDetailsAI = 250,
    kMenuDetailsBike = 300,
    kMenuDetailsRider = 350,
};

// The Advanced AI page's drop-down lists: each choice is kept, as the
// file's path (folder and item), in a global of its own, so every section
// of the page keeps its own choices whatever the others do.
struct SMenuChoiceList {
    int id;
    const char* folder;
    const char* global;
};
inline constexpr SMenuChoiceList kAdvancedAIChoiceLists[] = {{105, "TrainingSet/", "g_pszGenerateTSFileName"},
                                                             {107, "ai/", "g_pszAIDllName"},
                                                             {109, "ai/", "g_pszGAAIFile"}};

// The menu pages, as against the race interface and the empty pages.
constexpr bool IsMenuPage(int kind) {
    return kind >= kMenuBike && kind <= kMenuOptions;
}

// The smallest window the game's window takes (the smallest screen size the
// options page offers): every page's texts fit it.
inline constexpr int kMenuMinWidth = 640, kMenuMinHeight = 480;

// The most bikes a race and the details page have.
inline constexpr int kMenuMaxBikes = 20;

// The window sizes the options page offers, smallest first and each once:
// the usual sizes that fit a display of maxWidth x maxHeight (every one
// when the display is not known: 0 x 0), and the window's present size.
std::vector<std::pair<int, int>> ScreenSizeChoices(int width, int height, int maxWidth, int maxHeight);

// The top-left corner of the track preview (w x h pixels) in a window of
// width x height: centred, its bottom at 0.9 of the height; pixel centres.
std::pair<float, float> PreviewOrigin(int width, int height, int w, int h);
// Where the track preview is drawn: its top-left corner (pixel centres)
// and its size in pixels. Its shadow panel lies kPreviewShadowX of the
// window's width left of it and kPreviewShadowY of the height lower.
struct SPreviewPlace {
    float x, y, w, h;
};
inline constexpr float kPreviewShadowX = 0.01f, kPreviewShadowY = 0.05f;
// The preview of w x h pixels in a window of width x height: at
// PreviewOrigin, unless it or its shadow would overlap `list` (the track
// list, window pixels). Then it moves right of the list, and shrinks (its
// shape and its bottom kept) as far as it must to stay left of the page's
// right-hand buttons and inside the window's top.
SPreviewPlace PlacePreview(int width, int height, int w, int h, const gfx::Rect& list);
// The file-name part of a path: no folder (either separator), no extension.
std::string FileStem(std::string_view path);
// The entries of the track lists: every "tracks/*.tra" in search order,
// lower-cased, with kReadySuffix when the track's side file ".dat" exists
// (the race then starts without generating it).
inline constexpr const char* kReadySuffix = " ...Ready";
struct STrackEntry {
    std::string text;
    bool ready = false;
};
std::vector<STrackEntry> ListTrackEntries();
// The track's file name of an entry: the text before kReadySuffix.
std::string TrackNameOfEntry(std::string_view entry);
// The entry the track page preselects before any choice: the track of the
// path (matched by file name, in any case), else the first ready track;
// -1 when neither is listed.
int DefaultTrackIndex(const std::vector<STrackEntry>& entries, std::string_view trackPath);
// The name and extension of a path, without its folder.
std::string FileNameOf(std::string_view path);
// Truncates toward zero; values a hair below a whole number (from a round
// trip through a float) count as that number.
int TruncateStable(double value);
