// Editing operations for a track editor: selection in the three course
// lists (gates, gate meshes, scene meshes), duplicating, deleting and
// copying gate values, passing flags between meshes, and the development
// tools that save a texture and make profile rows from pictures. The game
// itself never calls them; an editor rebuilds the track after editing.
#include <algorithm>
#include <string>
#include <vector>

#include "Neural/diagnostics.h"
#include "Zandrift/scene/mesh9.h"
#include "Zandrift/track/dirtbike.h"
#include "platform/core/messages.h"
#include "platform/gfx/texturefile.h"

namespace {

// Selection is flag bit 1 in gates and meshes alike.
bool IsSelected(const SGate& gate) {
    return gate.IsSelected();
}
bool IsSelected(const CMesh* mesh) {
    return (mesh->GetFlags() & CDirtBike::kMeshSelected) != 0;
}
void SetSelected(SGate& gate, bool on) {
    gate.m_nFlags = on ? gate.m_nFlags | SGate::kSelected : gate.m_nFlags & ~SGate::kSelected;
}
void SetSelected(CMesh* mesh, bool on) {
    const std::uint32_t flags = mesh->GetFlags();
    mesh->SetFlags(on ? flags | CDirtBike::kMeshSelected : flags & ~CDirtBike::kMeshSelected);
}

template <typename T>
void SetAllSelected(std::vector<T>& list, bool on) {
    for (T& entry : list)
        SetSelected(entry, on);
}

// Select next (step 1) or previous (step -1) in one list: the list's find
// operation puts the cursor on the first selection, then the cursor moves by
// `step` entries, wrapping, and its entry becomes the only selected one.
// Nothing happens on an empty list.
template <typename T>
void SelectStep(CDirtBike& track, void (CDirtBike::*findSelected)(), std::vector<T>& list, int& cursor,
                int step) {
    if (list.empty()) return;
    (track.*findSelected)();
    SetAllSelected(list, false);
    cursor = WrapIndex(cursor + step, static_cast<int>(list.size()));
    SetSelected(list[cursor], true);
}

}  // namespace

// ---- Selection -----------------------------------------------------------------------------

void CDirtBike::FindSelectedGate() {
    if (m_Gates.empty()) {
        m_nCurrentGate = -1;
        return;
    }
    const auto found =
        std::find_if(m_Gates.begin(), m_Gates.end(), [](const SGate& g) { return IsSelected(g); });
    m_nCurrentGate = found == m_Gates.end() ? 0 : static_cast<int>(found - m_Gates.begin());
}

void CDirtBike::DeselectAllGates() {
    SetAllSelected(m_Gates, false);
}
void CDirtBike::SelectAllGates() {
    SetAllSelected(m_Gates, true);
}
void CDirtBike::SelectNextGate() {
    SelectStep(*this, &CDirtBike::FindSelectedGate, m_Gates, m_nCurrentGate, 1);
}
void CDirtBike::SelectPreviousGate() {
    SelectStep(*this, &CDirtBike::FindSelectedGate, m_Gates, m_nCurrentGate, -1);
}

void CDirtBike::DeselectAllGateObjects() {
    SetAllSelected(m_GateObjects, false);
}
void CDirtBike::SelectAllGateObjects() {
    SetAllSelected(m_GateObjects, true);
}
void CDirtBike::SelectNextGateObject() {
    SelectStep(*this, &CDirtBike::FindSelectedGateObject, m_GateObjects, m_nCurrentGateObject, 1);
}
void CDirtBike::SelectPreviousGateObject() {
    SelectStep(*this, &CDirtBike::FindSelectedGateObject, m_GateObjects, m_nCurrentGateObject, -1);
}

void CDirtBike::DeselectAllSceneObjects() {
    SetAllSelected(m_SceneObjects, false);
}
void CDirtBike::SelectAllSceneObjects() {
    SetAllSelected(m_SceneObjects, true);
}
void CDirtBike::SelectNextSceneObject() {
    SelectStep(*this, &CDirtBike::FindSelectedSceneObject, m_SceneObjects, m_nCurrentSceneObject, 1);
}
void CDirtBike::SelectPreviousSceneObject() {
    SelectStep(*this, &CDirtBike::FindSelectedSceneObject, m_SceneObjects, m_nCurrentSceneObject, -1);
}

// ---- Gates -------------------------------------------------------------------------------

void CDirtBike::DuplicateGate() {
    FindSelectedGate();
    if (m_nCurrentGate < 0) return;
    DeselectAllGates();
    m_Gates[m_nCurrentGate].m_PhysicObject.Destroy();
    const SGate copy = m_Gates[m_nCurrentGate];
    m_Gates.insert(m_Gates.begin() + m_nCurrentGate + 1, copy);
    ++m_nCurrentGate;
    SetSelected(m_Gates[m_nCurrentGate], true);
}

void CDirtBike::DeleteSelectedGates() {
    // Erasing a gate destroys its physic object with it.
    std::erase_if(m_Gates, [](const SGate& g) { return IsSelected(g); });
    if (m_Gates.empty()) {
        SGate gate;
        gate.m_BuildFrame = m_StartTransform;
        SetSelected(gate, true);
        m_Gates.push_back(gate);
    }
    FindSelectedGate();
}

namespace {

// Copies one field of the current gate to every selected gate. Profile
// fields (height, kind) mean nothing for a turn gate: they are not copied
// from one, nor onto one.
void CopyGateField(std::vector<SGate>& gates, int current, std::int32_t SGate::*field, bool profileOnly) {
    if (current < 0 || current >= static_cast<int>(gates.size())) return;
    const SGate& source = gates[current];
    if (profileOnly && source.m_nProfileKind == SGate::kTurn) return;
    const std::int32_t value = source.*field;
    for (SGate& gate : gates) {
        if (!IsSelected(gate) || (profileOnly && gate.m_nProfileKind == SGate::kTurn)) continue;
        gate.m_PhysicObject.Destroy();
        gate.*field = value;
    }
}

}  // namespace

void CDirtBike::CopyGateLength() {
    CopyGateField(m_Gates, m_nCurrentGate, &SGate::m_nLength, false);
}
void CDirtBike::CopyGateHeight() {
    CopyGateField(m_Gates, m_nCurrentGate, &SGate::m_nHeight, true);
}
void CDirtBike::CopyGateWidth() {
    CopyGateField(m_Gates, m_nCurrentGate, &SGate::m_nWidth, false);
}
void CDirtBike::CopyGateRise() {
    CopyGateField(m_Gates, m_nCurrentGate, &SGate::m_nRise, false);
}
void CDirtBike::CopyGateShoulder() {
    CopyGateField(m_Gates, m_nCurrentGate, &SGate::m_nShoulder, false);
}
void CDirtBike::CopyGateKind() {
    CopyGateField(m_Gates, m_nCurrentGate, &SGate::m_nProfileKind, true);
}

// ---- Meshes ------------------------------------------------------------------------------

void CDirtBike::ApplyFlagsToSelectedGateObjects(CMesh* source) {
    if (!source) return;
    for (CMesh* mesh : m_GateObjects)
        if (IsSelected(mesh)) mesh->SetFlags(source->GetFlags());
}

void CDirtBike::ApplyToSceneObjectsOfFile(CMesh* source) {
    if (!source) return;
    const std::uint32_t flags = source->GetFlags();
    const float priority = source->GetPriority();
    for (CMesh* mesh : m_SceneObjects) {
        if (mesh->GetFileName() != source->GetFileName()) continue;
        mesh->SetFlags(flags);
        mesh->SetPriority(priority);
    }
}

// ---- Tools -------------------------------------------------------------------------------

namespace {

// A single-level A8R8G8B8 surface of the given size, for copies and file
// loads outside any render target.
gfx::SurfacePtr CreatePlainSurface(gfx::Device& device, int width, int height, gfx::Result* result) {
    gfx::TexturePtr texture;
    *result = device.CreateTexture(width, height, 1, 0, gfx::Format::A8R8G8B8, gfx::Pool::Scratch, &texture);
    if (*result < 0 || !texture) return nullptr;
    return texture->GetSurfaceLevel(0);
}

}  // namespace

gfx::Result CDirtBike::SaveTextureImage(const std::string& fileName, gfx::Texture* texture) {
    if (!m_pd3dDevice || !texture) return gfx::kInvalidCall;
    gfx::Result result = 0;
    const gfx::SurfacePtr copy = CreatePlainSurface(*m_pd3dDevice, m_nGridSize, m_nGridSize, &result);
    if (!copy) return result < 0 ? result : gfx::kFail;
    result = gfx::LoadSurfaceFromSurface(*m_pd3dDevice, copy, nullptr, texture->GetSurfaceLevel(0), nullptr,
                                         gfx::kDefault);
    if (result < 0) return result;
    return gfx::SaveSurfaceToFile(*m_pd3dDevice, fileName, gfx::ImageFileType::Bmp, copy);
}

namespace {

// Grey bytes of an image: the truncated mean of each pixel's three colours.
std::vector<std::uint8_t> GreyBytes(const gfx::Image& image) {
    std::vector<std::uint8_t> grey(static_cast<std::size_t>(image.width) * image.height);
    for (int y = 0; y < image.height; ++y) {
        const std::uint8_t* row = image.Row(y);
        for (int x = 0; x < image.width; ++x) {
            const std::uint8_t* p = row + 4 * x;  // B, G, R, A
            grey[static_cast<std::size_t>(y) * image.width + x] =
                static_cast<std::uint8_t>((p[0] + p[1] + p[2]) / 3);
        }
    }
    return grey;
}

// The first row, walking up from the bottom row to row 1, whose pixel in the
// column is darker than 32; -1 when there is none.
int FindDarkRow(const std::vector<std::uint8_t>& grey, int width, int height, int column, int bottomRow) {
    if (column < 0 || column >= width) return -1;
    for (int row = std::min(bottomRow, height - 1); row >= 1; --row)
        if (grey[static_cast<std::size_t>(row) * width + column] < 32) return row;
    return -1;
}

}  // namespace

gfx::Result MakeProfileFromImage(gfx::Device* device, const std::string& fileName, int width, int height,
                                 int firstColumn, int lastColumn, int bottomRow, float scale, int number) {
    gfx::Result result = gfx::kFail;
    gfx::SurfacePtr surface = device ? CreatePlainSurface(*device, width, height, &result) : nullptr;
    if (surface)
        result = gfx::LoadSurfaceFromFile(*device, surface, nullptr, fileName, nullptr, gfx::kFilterNone);
    gfx::Image image;
    if (!surface || result < 0 || gfx::ReadSurface(*device, surface, &image) < 0) {
        char text[1024];
        FormatString(text, sizeof text, "File %s not found (%s: %d).\n", fileName.c_str(), "dirtbike", 205);
        platform::ShowMessage("Error", text);
        return gfx::kFail;
    }
    const std::vector<std::uint8_t> grey = GreyBytes(image);
    DebugTrace("{");

    // The heights of the profile line above its row at the first sample. A
    // column without a dark pixel has height 0 (the first one's row then
    // counts as the bottom row).
    float samples[kProfileSamples] = {};
    int baseRow = -1;
    for (int i = 0; i < kProfileSamples; ++i) {
        const int column = firstColumn + (i * (lastColumn - firstColumn)) / (kProfileSamples - 1);
        const int row = FindDarkRow(grey, image.width, image.height, column, bottomRow);
        if (i == 0) baseRow = row >= 0 ? row : bottomRow;
        if (row >= 0) samples[i] = static_cast<float>(baseRow - row) * scale;
    }

    std::string text;
    for (int i = 0; i < kProfileSamples; ++i) {
        float value = samples[i];
        if (i > 0 && i < kProfileSamples - 1)
            value = 0.25f * samples[i - 1] + 0.5f * samples[i] + 0.25f * samples[i + 1];
        char formatted[64];
        FormatString(formatted, sizeof formatted, "%.01ff", value);
        if (i > 0) text += ",";
        text += formatted;
    }
    DebugTrace("%s},//profile %d.\n", text.c_str(), number);
    return 0;
}

gfx::Result MakeAllProfiles(gfx::Device* device) {
    char name[64];
    for (int number = 1; number <= 15; ++number) {
        FormatString(name, sizeof name, "DirtBike/profile%02d.tga", number);
        MakeProfileFromImage(device, name, 156, 345, 10, 145, 80, 1.0f, number);
    }
    for (int number = 20; number <= 29; ++number) {
        FormatString(name, sizeof name, "DirtBike/L%02d.tga", number);
        MakeProfileFromImage(device, name, 256, 128, 0, 255, 127, 0.6f, number);
    }
    return 0;
}
