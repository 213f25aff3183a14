// The menu pages: building each interface kind's controls on the
// application's dialog, placing them at fractions of the window, the track
// preview and the AI-file helpers.
#include "Zandrift/frontend/menus.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <lua.hpp>
#include "Neural/diagnostics.h"
#include "Zandrift/app/luaglobals.h"
#include "Zandrift/app/zandrift.h"
#include "Zandrift/bikes/computerbike.h"
#include "platform/core/paths.h"
#include "platform/framework/dialogcontrols.h"
#include "platform/framework/dialogedit.h"
#include "platform/framework/dialoglist.h"
#include "platform/framework/dialogslider.h"
#include "platform/framework/monitors.h"
#include "platform/gfx/imagefile.h"
#include "platform/math/scalar.h"

using framework::ControlType;

namespace {

constexpr int kVkReturn = 13, kVkEscape = 27, kVkLeft = 37, kVkRight = 39;
constexpr std::uint32_t kFormatTopLeft = 0x00, kFormatWrap = 0x10, kFormatCentredWrap = 0x11;
constexpr std::size_t kTextSize = 260;

std::string Lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

std::string Format(const char* format, int value) {
    char text[64];
    std::snprintf(text, sizeof(text), format, value);
    return text;
}

// A control's place: position and size as fractions of the window, or the
// size in pixels.
struct SPlace {
    int id;
    float x, y, w, h;
    bool pixelSize = false;
};

// Buttons and statics with a fixed text; styled controls are made by the
// page builders.
struct SLabel {
    int id;
    ControlType type;
    const char* text;
    int hotkey = 0;
    std::uint32_t format = 0xFFFFFFFFu;  // none: the toolkit's default
};

// Every text fits its control from 800 x 600 down to the smallest window
// (kMenuMinWidth x kMenuMinHeight), in the fonts the pages use: a line of
// font 0 is 15 pixels high, an edit box needs 18 pixels around its line,
// and the buttons beside the pages' edges are wide enough for their names.
constexpr float kRowTop = 0.2f, kRowStep = 0.04f, kRowHeight = 0.035f, kHeadTop = 0.15f;
// The rows' "Bike n" labels stand right of the Back button, which the last
// rows pass.
constexpr float kDetailLabelX = 0.16f, kDetailLabelWidth = 0.09f;

// The details page's columns: the head above each one has the column's
// place and width, so its centred text sits over the column. The AI column
// is wider than the others so that AI file names show whole.
struct SDetailColumn {
    int head, base;
    float x, w;
};
constexpr SDetailColumn kDetailColumns[] = {{30, kMenuDetailsAI, 0.26f, 0.26f},
                                            {28, kMenuDetailsBike, 0.53f, 0.14f},
                                            {29, kMenuDetailsRider, 0.68f, 0.14f}};

// The Next and Prev buttons of the bike, rider and track pages.
constexpr float kNextX = 0.84f, kPrevX = 0.05f, kStepY = 0.75f, kStepWidth = 0.11f, kStepHeight = 0.1f;
// A name box and a one-line label.
constexpr float kEditHeight = 0.07f, kLabelHeight = 0.035f;

const std::vector<SPlace>& PagePlaces(int kind) {
    static const std::vector<SPlace> none;
    // The race texts have pixel sizes (their fonts do not scale); Place
    // keeps them inside the window.
    static const std::vector<SPlace> race = {{1, 0.8f, 0.9f, 200, 64, true},
                                             {34, 0.8f, 0.7f, 200, 100, true},
                                             {2, 0.05f, 0.05f, 200, 450, true},
                                             {120, 0.05f, 0.7f, 0.2f, 0.05f}};
    static const std::vector<SPlace> bike = {{120, 0.05f, 0.7f, 0.2f, 0.05f},
                                             {6, kNextX, kStepY, kStepWidth, kStepHeight},
                                             {7, kPrevX, kStepY, kStepWidth, kStepHeight},
                                             {18, 0.85f, 0.65f, 0.1f, 0.05f},
                                             {82, 0.85f, 0.4f, 0.1f, 0.1f}};
    static const std::vector<SPlace> rider = {{13, kNextX, kStepY, kStepWidth, kStepHeight},
                                              {14, kPrevX, kStepY, kStepWidth, kStepHeight},
                                              {18, 0.85f, 0.65f, 0.1f, 0.05f},
                                              {82, 0.85f, 0.4f, 0.1f, 0.1f},
                                              {31, 0.05f, 0.67f, 0.2f, kEditHeight}};
    static const std::vector<SPlace> track = {{15, 0.05f, 0.2f, 0.3f, 0.2f},
                                              {16, kNextX, kStepY, kStepWidth, kStepHeight},
                                              {17, kPrevX, kStepY, kStepWidth, kStepHeight},
                                              {18, 0.85f, 0.65f, 0.1f, 0.05f},
                                              {82, 0.85f, 0.4f, 0.1f, 0.1f}};
    static const std::vector<SPlace> advanced = {{115, 0.63f, 0.75f, 0.12f, 0.05f},
                                                 {113, 0.28f, 0.15f, 0.25f, kLabelHeight},
                                                 {114, 0.57f, 0.15f, 0.25f, kLabelHeight},
                                                 {100, 0.05f, 0.2f, 0.18f, 0.17f},
                                                 {101, 0.05f, 0.4f, 0.18f, 0.17f},
                                                 {102, 0.05f, 0.6f, 0.18f, 0.17f},
                                                 {103, 0.24f, 0.2f, 0.25f, kEditHeight},
                                                 {104, 0.24f, 0.28f, 0.4f, 0.13f},
                                                 {105, 0.24f, 0.42f, 0.19f, 0.05f},
                                                 {107, 0.44f, 0.42f, 0.28f, 0.05f},
                                                 {108, 0.73f, 0.42f, 0.11f, kEditHeight},
                                                 {106, 0.24f, 0.48f, 0.4f, 0.1f},
                                                 {109, 0.57f, 0.6f, 0.25f, 0.05f},
                                                 {110, 0.85f, 0.2f, 0.1f, 0.05f},
                                                 {111, 0.85f, 0.42f, 0.1f, 0.05f},
                                                 {112, 0.85f, 0.6f, 0.1f, 0.05f},
                                                 {kMenuAdvancedAIMessage, 0.17f, 0.82f, 0.66f, 0.15f}};
    // Each slider's label stands just above it.
    static const std::vector<SPlace> options = {
        {26, 0.4f, 0.41f, 0.2f, kLabelHeight}, {27, 0.4f, 0.45f, 0.02f, 0.02f},
        {25, 0.85f, 0.6f, 0.1f, 0.05f},        {81, 0.8f, 0.65f, 0.15f, 0.05f},
        {23, 0.4f, 0.51f, 0.2f, kLabelHeight}, {24, 0.4f, 0.55f, 0.2f, 0.02f},
        {35, 0.4f, 0.1f, 0.2f, 0.05f},         {19, 0.4f, 0.15f, 0.2f, 0.05f},
        {20, 0.4f, 0.25f, 0.2f, 0.05f},        {21, 0.4f, 0.31f, 0.2f, kLabelHeight},
        {22, 0.4f, 0.35f, 0.2f, 0.02f}};
    switch (kind) {
        case kInterfaceRace:
            return race;
        case kMenuBike:
            return bike;
        case kMenuRider:
            return rider;
        case kMenuTrack:
            return track;
        case kMenuAdvancedAI:
            return advanced;
        case kMenuOptions:
            return options;
        default:
            return none;
    }
}

// The common slots, the GO and Back buttons and the camera sliders: each is
// placed when the page has it. The loading screen's text (9) has the width
// and the rows between the genetic algorithm's status lines at the top and
// the progress bar (0.45 down), so that the texts of the work behind it
// stand whole, wrapped where a line is too long.
const std::vector<SPlace> kCommonPlaces = {{8, 0.2f, 0.9f, 0.6f, 0.07f},
                                           {9, 0.05f, 0.1f, 0.9f, 0.3f},
                                           {10, 0.3f, 0.2f, 0.7f, 0.6f},
                                           {80, 0.55f, 0.0f, 0.4f, 1.0f},
                                           {3, 0.3f, 0.4f, 0.4f, 0.2f},
                                           {kMenuGo, 0.85f, 0.85f, 0.1f, 0.1f},
                                           {kMenuBack, 0.05f, 0.85f, 0.1f, 0.1f},
                                           {kMenuCameraDir, 0.15f, 0.9f, 0.7f, 0.04f},
                                           {kMenuCameraAngle, 0.95f, 0.1f, 0.04f, 0.8f}};

// A control of pixel size moves left and up as far as it must to stay
// inside a window too small for its place.
void Place(CMenuDialog& dialog, const SPlace& place) {
    framework::Control* control = dialog.GetControl(place.id);
    if (!control) return;
    control->SetRelativeLocation(place.x, place.y);
    if (!place.pixelSize) return control->SetRelativeSize(place.w, place.h);
    const int width = static_cast<int>(place.w), height = static_cast<int>(place.h);
    control->SetSize(width, height);
    control->SetLocation(std::max(0, std::min(control->GetX(), dialog.GetWidth() - width)),
                         std::max(0, std::min(control->GetY(), dialog.GetHeight() - height)));
}

void StyleText(framework::Control* control, int font, std::uint32_t format, std::uint32_t colour = 0) {
    framework::Element* element = control ? control->GetElement(0) : nullptr;
    if (!element) return;
    if (font >= 0) element->fontIndex = font;
    if (format != 0xFFFFFFFFu) element->textFormat = format;
    if (colour) control->SetTextColor(colour);
}

void AddLabels(CMenuDialog& dialog, std::initializer_list<SLabel> labels) {
    for (const SLabel& label : labels) {
        framework::Control* control = label.type == ControlType::Button
                                          ? static_cast<framework::Control*>(dialog.AddButton(
                                                label.id, label.text, 0, 0, 100, 50, label.hotkey))
                                          : dialog.AddStatic(label.id, label.text, 0, 0, 100, 50);
        StyleText(control, -1, label.format);
    }
}

// Buttons 11 and 12 use font 1 on both their elements.
void AddBigButton(CMenuDialog& dialog, int id, const char* text, int hotkey) {
    framework::Button* button = dialog.AddButton(id, text, 0, 0, 100, 50, hotkey);
    for (int i = 0; i < 2; ++i)
        if (framework::Element* element = button->GetElement(i)) element->fontIndex = 1;
}

// The name of item j of the scripts' Bikes or Bikers table: the item's
// record with its name field, or in a flat table of three values per item
// the text element 3 (j - 1) + 1. "-" when the table has no such item.
std::string ScriptItemName(lua_State* L, const char* table, int item) {
    if (!L) return "-";
    const int top = lua_gettop(L);
    std::string name = "-";
    lua_getglobal(L, table);
    if (lua_istable(L, -1)) {
        lua_rawgeti(L, -1, item);
        if (lua_istable(L, -1)) {
            lua_pushstring(L, "name");
            lua_rawget(L, -2);
        } else {
            lua_pop(L, 1);
            lua_rawgeti(L, -1, 3 * (item - 1) + 1);
        }
        if (lua_type(L, -1) == LUA_TSTRING) name = lua_tostring(L, -1);
    }
    lua_settop(L, top);
    return name;
}

int GlobalInt(lua_State* L, const char* name) {
    int value = 0;
    LuaGetGlobalInt(L, &value, name);
    return value;
}

std::string GlobalString(lua_State* L, const char* name) {
    return LuaGetGlobalString(L, name);
}

int DetailRows(lua_State* L) {
    return std::clamp(GlobalInt(L, "g_nNumBikes"), 0, kMenuMaxBikes);
}

void LayoutDetailRows(CMenuDialog& dialog, int rows) {
    for (const SDetailColumn& column : kDetailColumns)
        Place(dialog, {column.head, column.x, kHeadTop, column.w, kRowHeight});
    for (int row = 0; row < rows; ++row) {
        const float y = kRowTop + kRowStep * static_cast<float>(row);
        Place(dialog, {kMenuDetailsLabel + row, kDetailLabelX, y, kDetailLabelWidth, kRowHeight});
        for (const SDetailColumn& column : kDetailColumns)
            Place(dialog, {column.base + row, column.x, y, column.w, kRowHeight});
    }
}

// The screen-size box lists the choices for the window's present size and
// its display's size; the present size (data 1) is selected.
void FillScreenSizes(framework::ComboBox& box, int width, int height, std::array<int, 2> display) {
    box.RemoveAllItems();
    for (const auto& [w, h] : ScreenSizeChoices(width, height, display[0], display[1])) {
        const bool present = w == width && h == height;
        box.AddItem(std::to_string(w) + "x" + std::to_string(h), present ? 1 : 0);
    }
    box.SetSelectedByData(1);
}

void FillAIFiles(framework::ComboBox* box) {
    int k = 0;
    for (const std::string& file : ListValidAIFiles())
        box->AddItem(FileNameOf(file), ++k);
}

// What "Rebuild All" did, said once the tracks have been through it.
std::string RebuildAllLine(const std::vector<STrackEntry>& entries) {
    std::string unbuilt;
    int missing = 0;
    for (const STrackEntry& entry : entries)
        if (!entry.ready) unbuilt += (missing++ ? ", " : "") + TrackNameOfEntry(entry.text);
    const std::size_t count = entries.size();
    const std::string done = "Rebuild All went through the folder tracks (" + std::to_string(count) +
                             (count == 1 ? " track): " : " tracks): ");
    if (missing == 0) return done + "each has its side file (.dat).";
    return done + "without a side file (.dat) still, see the log: " + unbuilt + ".";
}

}  // namespace

std::string FileNameOf(std::string_view path) {
    const std::size_t slash = path.find_last_of("/\\");
    return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

std::string FileStem(std::string_view path) {
    std::string name = FileNameOf(path);
    const std::size_t dot = name.find_last_of('.');
    if (dot != std::string::npos) name.resize(dot);
    return name;
}

std::vector<STrackEntry> ListTrackEntries() {
    std::vector<STrackEntry> entries;
    for (const std::string& file : platform::ListDirectory("tracks\\*.tra")) {
        const bool ready = platform::FileExists("tracks/" + FileStem(file) + ".dat");
        entries.push_back({Lower(file) + (ready ? kReadySuffix : ""), ready});
    }
    return entries;
}

std::string TrackNameOfEntry(std::string_view entry) {
    return std::string(entry.substr(0, entry.find(kReadySuffix)));
}

int DefaultTrackIndex(const std::vector<STrackEntry>& entries, std::string_view trackPath) {
    const std::string name = Lower(FileNameOf(trackPath));
    int firstReady = -1;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        if (!name.empty() && TrackNameOfEntry(entries[i].text) == name) return static_cast<int>(i);
        if (firstReady < 0 && entries[i].ready) firstReady = static_cast<int>(i);
    }
    return firstReady;
}

std::vector<std::pair<int, int>> ScreenSizeChoices(int width, int height, int maxWidth, int maxHeight) {
    std::vector<std::pair<int, int>> sizes = framework::UsualSizesThatFit(maxWidth, maxHeight);
    sizes.emplace_back(width, height);
    std::sort(sizes.begin(), sizes.end());
    sizes.erase(std::unique(sizes.begin(), sizes.end()), sizes.end());
    return sizes;
}

std::pair<float, float> PreviewOrigin(int width, int height, int w, int h) {
    // Signed: an image wider than the window is centred, not thrown off screen.
    const float x = static_cast<float>((width - w) / 2) + 0.5f;
    const float y = std::trunc(static_cast<float>(height) * 0.9f - static_cast<float>(h)) + 0.5f;
    return {x, y};
}

SPreviewPlace PlacePreview(int width, int height, int w, int h, const gfx::Rect& list) {
    const auto [x, y] = PreviewOrigin(width, height, w, h);
    const float fw = static_cast<float>(width), fh = static_cast<float>(height);
    const float shadowX = kPreviewShadowX * fw, shadowY = kPreviewShadowY * fh;
    SPreviewPlace place{x, y, static_cast<float>(w), static_cast<float>(h)};
    // The preview and its shadow together.
    const bool apart = place.x - shadowX >= static_cast<float>(list.right) ||
                       place.x + place.w <= list.left || place.y >= static_cast<float>(list.bottom) ||
                       place.y + place.h + shadowY <= list.top;
    if (apart || list.Width() <= 0 || list.Height() <= 0 || w <= 0 || h <= 0) return place;
    // A gap as wide as the shadow's offset on either side.
    const float left = std::floor(static_cast<float>(list.right) + 2 * shadowX);
    place.x = left + 0.5f;
    // Room up to the buttons, and above the preview's bottom.
    const float scale = std::min(
        {1.0f, (std::trunc(kNextX * fw - shadowX) - left - 1) / place.w, std::trunc(fh * 0.9f) / place.h});
    if (scale >= 1.0f) return place;
    place.w = std::max(std::trunc(place.w * scale), 1.0f);
    place.h = std::max(std::trunc(place.h * scale), 1.0f);
    place.y = std::trunc(fh * 0.9f - place.h) + 0.5f;
    return place;
}

int TruncateStable(double value) {
    constexpr double kEpsilon = 1e-4;
    return static_cast<int>(std::trunc(value + (value < 0 ? -kEpsilon : kEpsilon)));
}

// ---- Building ---------------------------------------------------------------------------------

void CZandrift::CreateMenus(int interfaceKind) {
    m_Dialog.RemoveAllControls();
    m_nInterfaceKind = interfaceKind;
    m_Dialog.SetCallback([this](std::uint32_t event, int id, framework::Control* control, void*) {
        OnMenuEvent(event, id, control);
    });
    // Plug-ins whose AI objects drive computer bikes stay loaded: a race
    // scene may build its interface after its riders.
    if (!ComputerBikesHoldAIs()) m_BikeAIHelper.Release();
    // The preview belongs to the track page; other pages show the scene.
    if (interfaceKind != kMenuTrack) m_pPreviewTexture.reset();
    m_bMenuBack = m_bMenuGo = m_bMenuCameraSliders = false;
    const std::string version = std::string("Version 0.") + GetResourceQuotedString(nullptr, 10);
    if (interfaceKind == kInterfaceNone) return;

    m_Dialog.RebuildFonts();
    LuaSetGlobalFloat(m_pLua, 0, "g_vTime");
    StyleText(m_Dialog.AddStatic(8, "", 0, 0, 100, 50), 2, 0xFFFFFFFFu);
    StyleText(m_Dialog.AddStatic(kStaticLoading, "", 0, 0, 100, 50), 2, kFormatCentredWrap);
    StyleText(m_Dialog.AddStatic(10, "", 0, 0, 100, 50), 1, kFormatTopLeft);
    StyleText(m_Dialog.AddStatic(kStaticOverlay, "", 0, 0, 100, 50), -1, kFormatWrap);
    StyleText(m_Dialog.AddStatic(kStaticPaused, "", 0, 0, 200, 100), 3, kFormatCentredWrap, 0x44FFFF00);

    switch (interfaceKind) {
        case kInterfaceRace:
            StyleText(m_Dialog.AddStatic(1, "", 0, 0, 100, 100), 1, kFormatWrap, 0xC0FFFF00);
            StyleText(m_Dialog.AddStatic(kStaticSpeedFactor, "", 0, 0, 100, 100), 3, kFormatWrap, 0xC0FFFF00);
            StyleText(m_Dialog.AddStatic(2, "", 0, 0, 100, 100), 0, kFormatWrap, 0xC0FFFF00);
            AddLabels(m_Dialog, {{kStaticVersion, ControlType::Static, version.c_str(), 0, kFormatWrap}});
            break;
        case kMenuBike:
            UpdateMenuCamera();
            AddLabels(m_Dialog, {{kStaticVersion, ControlType::Static, version.c_str(), 0, kFormatWrap},
                                 {6, ControlType::Button, "Next Bike", kVkLeft},
                                 {7, ControlType::Button, "Prev Bike", kVkRight},
                                 {18, ControlType::Button, "Exit"},
                                 {82, ControlType::Button, "Options..."}});
            m_bMenuBack = m_bMenuGo = true;
            break;
        case kMenuRider:
            UpdateMenuCamera();
            AddLabels(m_Dialog, {{13, ControlType::Button, "Next Biker", kVkLeft},
                                 {14, ControlType::Button, "Prev Biker", kVkRight},
                                 {18, ControlType::Button, "Exit"},
                                 {82, ControlType::Button, "Options..."}});
            m_Dialog.AddEditBox(31, GlobalString(m_pLua, "g_pszPlayerName"), 0, 0, 100, 50);
            m_bMenuBack = m_bMenuGo = true;
            break;
        case kMenuTrack:
            BuildTrackPage();
            break;
        case kMenuDetails:
            BuildDetailsPage();
            break;
        case kMenuAdvancedAI:
            BuildAdvancedAIPage();
            break;
        case kMenuOptions:
            BuildOptionsPage();
            break;
        default:
            break;
    }

    if (m_bMenuGo) AddBigButton(m_Dialog, kMenuGo, "GO !", kVkReturn);
    if (m_bMenuBack) AddBigButton(m_Dialog, kMenuBack, "Back", kVkEscape);
    LayoutMenus(BackBufferWidth(), BackBufferHeight());
    if (interfaceKind == kMenuBike) m_Dialog.SetText(kMenuBack, "Exit");
    if (interfaceKind >= kMenuDetails) m_Dialog.SetText(kMenuGo, "OK");
    if (interfaceKind == kMenuTrack) SelectTrackPreset();
    RestoreNameLabels();
}

bool CZandrift::ComputerBikesHoldAIs() const {
    for (int i = 0; i < m_pComputerBike.GetSize(); ++i) {
        const CComputerBike* bike = m_pComputerBike[i];
        if (bike && bike->m_pAI && bike->m_BikeAIDll.m_hDll) return true;
    }
    return false;
}

// The bikes' hidden name labels live on the dialog: a page built after the
// bikes gets them again.
void CZandrift::RestoreNameLabels() {
    for (int i = 0; i < m_pBike.GetSize(); ++i)
        if (CBike* bike = m_pBike[i]) bike->SetIndexAndName(bike->GetNumber(), bike->GetName());
}

int CZandrift::BackBufferWidth() const {
    return m_pd3dDevice ? m_pd3dDevice->BackBufferWidth() : m_nWidth;
}

int CZandrift::BackBufferHeight() const {
    return m_pd3dDevice ? m_pd3dDevice->BackBufferHeight() : m_nHeight;
}

void CZandrift::BuildTrackPage() {
    AddLabels(m_Dialog, {{16, ControlType::Button, "Next Track", kVkRight},
                         {17, ControlType::Button, "Prev Track", kVkLeft},
                         {18, ControlType::Button, "Exit"},
                         {82, ControlType::Button, "Options..."}});
    framework::ListBox* list = m_Dialog.AddListBox(kMenuTrackList, 0, 0, 100, 100);
    if (framework::Element* main = list->GetElement(0)) {
        main->fontIndex = 1;
        main->textureColor.states[framework::kStateNormal] = 0x7F3F3F00;
        main->textureColor.states[framework::kStateDisabled] = 0xC8808080;
        main->fontColor.states[framework::kStateNormal] = 0xFFFFFFFF;
    }
    if (framework::Element* selection = list->GetElement(1)) selection->fontIndex = 1;
    m_bMenuBack = m_bMenuGo = true;
}

// Lists the tracks and selects the wanted one; the list box reports each
// selection to the events, which load the preview. With no choice made yet
// (-1) the scene's present track is wanted, else the first ready track.
void CZandrift::SelectTrackPreset() {
    framework::ListBox* list = m_Dialog.GetListBox(kMenuTrackList);
    if (!list) return;
    const std::vector<STrackEntry> entries = ListTrackEntries();
    for (std::size_t i = 0; i < entries.size(); ++i)
        list->AddItem(entries[i].text, static_cast<std::intptr_t>(i));
    int wanted = GlobalInt(m_pLua, "g_nTrackMenuIndex");
    if (wanted == -1) wanted = DefaultTrackIndex(entries, GlobalString(m_pLua, "g_pszTrackFilename"));
    list->SelectItem(wanted);
    const framework::ListItem* item = list->GetSelectedItem();
    if (!item) return;
    const std::string path = "tracks/" + TrackNameOfEntry(item->text);
    LuaSetGlobalString(m_pLua, path.c_str(), "g_pszTrackFilename");
    LuaSetGlobalInt(m_pLua, list->GetSelectedIndex(), "g_nTrackMenuIndex");
}

void CZandrift::BuildDetailsPage() {
    AddLabels(m_Dialog, {{30, ControlType::Static, "AI"},
                         {28, ControlType::Static, "Bike"},
                         {29, ControlType::Static, "Biker"}});
    const bool player = GlobalInt(m_pLua, "g_bPlayer") != 0;
    const int rows = DetailRows(m_pLua);
    for (int row = 0; row < rows; ++row) {
        m_Dialog.AddStatic(kMenuDetailsLabel + row, Format("Bike %d", row + 1), 0, 0, 100, 50);
        if (row == 0 && player) {
            m_Dialog.AddStatic(kMenuDetailsAI, "Human Player", 0, 0, 100, 50);
        } else {
            framework::ComboBox* ai = m_Dialog.AddComboBox(kMenuDetailsAI + row, 0, 0, 100, 50);
            ai->SetDropHeight(70);
            FillAIFiles(ai);
            int index = 0;
            char text[kTextSize] = "";
            if (LuaGetGlobalTableInt(m_pLua, &index, "g_nAIMenuIndex", row + 1))
                ai->SetSelectedByIndex(index - 1);
            else if (LuaGetGlobalTableString(m_pLua, text, sizeof(text), "g_nAIMenuIndex", row + 1))
                ai->SetSelectedByText(Lower(FileNameOf(text)));  // the items are lower-cased
            OnMenuEvent(0, ai->GetID(), ai);
        }
        const struct {
            int base;
            const char* items;
            const char* choices;
        } columns[] = {{kMenuDetailsBike, "Bikes", "g_nBikeMenuIndex"},
                       {kMenuDetailsRider, "Bikers", "g_nBikerMenuIndex"}};
        for (const auto& column : columns) {
            framework::ComboBox* box = m_Dialog.AddComboBox(column.base + row, 0, 0, 100, 50);
            box->SetDropHeight(70);
            for (int item = 1; item <= 5; ++item)
                box->AddItem(ScriptItemName(m_pLua, column.items, item), item);
            int chosen = 0;
            const bool known = LuaGetGlobalTableInt(m_pLua, &chosen, column.choices, row + 1);
            box->SetSelectedByIndex(known ? chosen - 1 : -1);
        }
    }
    m_bMenuBack = m_bMenuGo = true;
}

void CZandrift::BuildAdvancedAIPage() {
    AddLabels(
        m_Dialog,
        {{115, ControlType::Button, "Rebuild All"},
         {113, ControlType::Static, "Training Set"},
         {114, ControlType::Static, "AI"},
         {100, ControlType::Static, "1. Generate Training Set\n(Save human player game)", 0, kFormatWrap},
         {101, ControlType::Static, "2. Generate AI\nFrom Training Set\n(Needs 60000 samples or more)", 0,
          kFormatWrap},
         {102, ControlType::Static, "3. Optimize AI\nUsing Genetic Algorithms\n(Takes 24 hours or more)", 0,
          kFormatWrap},
         {104, ControlType::Static, "Info 0", 0, kFormatWrap},
         {106, ControlType::Static, "Info 1", 0, kFormatWrap}});
    m_Dialog.AddEditBox(103, FileStem(GlobalString(m_pLua, "g_pszTSFileName")), 0, 0, 100, 50);
    framework::ComboBox* sets = m_Dialog.AddComboBox(105, 0, 0, 100, 50);
    framework::ComboBox* plugins = m_Dialog.AddComboBox(107, 0, 0, 100, 50);
    m_Dialog.AddEditBox(108, FileStem(GlobalString(m_pLua, "g_pszAIFileName")), 0, 0, 100, 50);
    framework::ComboBox* aiFiles = m_Dialog.AddComboBox(109, 0, 0, 100, 50);
    for (framework::ComboBox* box : {sets, plugins, aiFiles})
        box->SetDropHeight(70);
    m_Dialog.AddCheckBox(110, "Yes !", 0, 0, 100, 50, GlobalInt(m_pLua, "g_nTraining") == 1);
    AddLabels(m_Dialog, {{111, ControlType::Button, "GO !"}, {112, ControlType::Button, "GO !"}});

    int k = 0;
    for (const std::string& file : platform::ListDirectory("trainingset\\*.sav"))
        sets->AddItem(Lower(file), ++k);
    if (!m_BikeAIHelper.IsCreated()) m_BikeAIHelper.Create(this);  // kept while bikes use them
    FillAIFiles(aiFiles);
    k = 0;
    for (const SBikeAIDll& plugin : m_BikeAIHelper.GetRecords())
        plugins->AddItem(Lower(plugin.m_szName), ++k);
    // Each section shows its own choices; a list whose choice is gone shows
    // its first item, which its event then keeps as the choice.
    OnMenuEvent(0, 103, m_Dialog.GetControl(103));
    for (const SMenuChoiceList& list : kAdvancedAIChoiceLists) {
        framework::ComboBox* box = m_Dialog.GetComboBox(list.id);
        box->SetSelectedByText(Lower(FileNameOf(GlobalString(m_pLua, list.global))));
        OnMenuEvent(0, list.id, box);
    }
    // What the page's last action did, between the Back and GO buttons.
    StyleText(m_Dialog.AddStatic(kMenuAdvancedAIMessage, "", 0, 0, 100, 50), 0, kFormatCentredWrap,
              0xFFFFFF00u);
    if (GlobalInt(m_pLua, "g_bRebuildAllRan") != 0 && m_FindData.empty()) {
        LuaSetGlobalString(m_pLua, nullptr, "g_bRebuildAllRan");
        ShowAdvancedAIMessage(RebuildAllLine(ListTrackEntries()));
    }
    m_Dialog.SetText(kMenuAdvancedAIMessage, GlobalString(m_pLua, "g_pszAdvancedAIMessage"));
    m_bMenuBack = m_bMenuGo = true;
}

void CZandrift::BuildOptionsPage() {
    const int player = GlobalInt(m_pLua, "g_bPlayer");
    const int bikes = GlobalInt(m_pLua, "g_nNumBikes");
    m_Dialog.AddStatic(26, Format("Human Player ? %d", player), 0, 0, 100, 50);
    m_Dialog.AddSlider(27, 0, 0, 200, 8, 0, 1, player);
    AddLabels(m_Dialog,
              {{25, ControlType::Button, "Details..."}, {81, ControlType::Button, "Advanced AI..."}});
    m_Dialog.AddStatic(23, Format("Number of Bikes %d", bikes), 0, 0, 100, 50);
    m_Dialog.AddSlider(24, 0, 0, 100, 50, 1, kMenuMaxBikes, bikes);
    AddLabels(m_Dialog, {{35, ControlType::Static, "Screen Resolution"}});
    // Filled by the layout, which knows the window's size.
    m_Dialog.AddComboBox(19, 0, 0, 100, 50)->SetDropHeight(100);
    AddLabels(m_Dialog,
              {{20, ControlType::Button, "Toggle FullScreen"}, {21, ControlType::Static, "Sound Volume"}});
    m_Dialog.AddSlider(22, 0, 0, 100, 50, 0, 100, TruncateStable(m_fSoundVolume * 100.0));
    m_bMenuBack = m_bMenuGo = true;
}

// ---- Layout -----------------------------------------------------------------------------------

void CZandrift::LayoutMenus(int width, int height) {
    m_Dialog.SetLocation(0, 0);
    m_Dialog.SetSize(width, height);
    m_Dialog.SetLayoutSize(width, height);
    if (m_nInterfaceKind == kInterfaceNone) return;
    for (const SPlace& place : kCommonPlaces)
        Place(m_Dialog, place);
    if (m_nInterfaceKind == kMenuBike || m_nInterfaceKind == kMenuRider)
        Place(m_Dialog, {kMenuTrackName, 0.2f, 0.85f, 0.6f, 0.05f});
    for (const SPlace& place : PagePlaces(m_nInterfaceKind))
        Place(m_Dialog, place);
    if (m_nInterfaceKind == kMenuDetails) LayoutDetailRows(m_Dialog, DetailRows(m_pLua));
    if (framework::ComboBox* sizes = m_Dialog.GetComboBox(19))
        FillScreenSizes(*sizes, width, height, GetFramework().GetDisplaySize());
    PrintControlListing(width, height);
}

// With ZANDRIFT_LIST_CONTROLS set, every layout prints the page and its
// controls' rectangles on the standard output, so a tester (or a driver
// program) can find the controls of the real window.
void CZandrift::PrintControlListing(int width, int height) const {
    const char* wanted = std::getenv("ZANDRIFT_LIST_CONTROLS");
    if (!wanted || wanted[0] == '\0' || std::strcmp(wanted, "0") == 0) return;
    std::printf("menu %d %dx%d\n%send menu\n", m_nInterfaceKind, width, height,
                framework::ListControls(m_Dialog).c_str());
    std::fflush(stdout);
}

// ---- Camera and preview ------------------------------------------------------------------------

void CZandrift::UpdateMenuCamera() {
    m_fNear = 40;
    m_fFar = 8000;
    m_fFov = math::kPi / 4;
    const float aspect =
        static_cast<float>(BackBufferWidth()) / static_cast<float>(std::max(1, BackBufferHeight()));
    m_ProjectionMatrix = math::MatrixPerspectiveFovRH(m_fFov, aspect, m_fNear, m_fFar);
    m_Frustum.SetProjection(m_ProjectionMatrix);
    if (m_pd3dDevice) m_pd3dDevice->SetTransform(gfx::TransformType::Projection, m_ProjectionMatrix);
    float dir = 0, angle = 0;
    LuaGetGlobalFloat(m_pLua, &dir, "g_vDir");
    LuaGetGlobalFloat(m_pLua, &angle, "g_vAngle");
    m_Dialog.AddSlider(kMenuCameraDir, 0, 0, 200, 24, -50, 50, TruncateStable(dir * 25.0));
    framework::VertSlider* slider = m_Dialog.AddVertSlider(kMenuCameraAngle, 0, 0, 24, 200, -100, 100,
                                                           TruncateStable(angle * 201.0 / math::kPi));
    OnMenuEvent(0, kMenuCameraAngle, slider);
    m_bMenuCameraSliders = true;
}

void CZandrift::UpdateTrackPreview(int index, const std::string& trackPath) {
    const std::string path = trackPath.substr(0, trackPath.find(kReadySuffix));
    LuaSetGlobalString(m_pLua, path.c_str(), "g_pszTrackFilename");
    LuaSetGlobalInt(m_pLua, index, "g_nTrackMenuIndex");
    m_pPreviewTexture.reset();
    const std::string name = FileStem(path);
    m_Dialog.SetText(kMenuTrackName, name);
    for (const char* extension : {".bmp", ".jpg"}) {
        const std::string image = "tracks/" + name + extension;
        gfx::ImageInfo info;
        if (!gfx::GetImageInfoFromFile(image, info)) continue;
        m_pPreviewTexture = CreateTextureFromFile(image);
        m_nPreviewWidth = std::min(info.width, 512);
        m_nPreviewHeight = std::min(info.height, 512);
        return;
    }
}

void CZandrift::RenderMenuOverlay(float elapsed) {
    const int width = BackBufferWidth(), height = BackBufferHeight();
    if (m_pPreviewTexture && m_pd3dDevice) {
        const framework::Control* list = m_Dialog.GetControl(kMenuTrackList);
        const auto [x, y, w, h] = PlacePreview(width, height, m_nPreviewWidth, m_nPreviewHeight,
                                               list ? list->GetBoundingBox() : gfx::Rect{});
        m_Draw.BeginScene();
        m_Draw.DrawRectangle(x - kPreviewShadowX * static_cast<float>(width),
                             y + kPreviewShadowY * static_cast<float>(height), w, h, 0.95f, 0xDF7F7F7F,
                             nullptr, true, false);
        m_Draw.DrawRectangle(x, y, w, h, 0.9f, 0xFFFFFFFF, m_pPreviewTexture, true, true);
        m_Draw.EndScene();
    }
    if (m_bDepthShading) return;
    m_Draw.ShowOverlayText();
    m_Dialog.Render(elapsed);
}
