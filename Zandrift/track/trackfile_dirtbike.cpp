// The track's loading and saving on top of the plain track-file formats.
//
// A load reads and checks the whole file before it touches the track: a
// missing, damaged, too old or out-of-bounds file leaves the track that was
// loaded before exactly as it was and answers 0. Only a file that passed is
// applied: the track is reset, filled from the record and built. The side
// file is a cache tied to the bytes of its track file: one that is missing,
// damaged or made for other bytes is logged and made again by the build.
// Saves write both files through a temporary file and a rename.
#include <algorithm>
#include <cstring>

#include "Neural/diagnostics.h"
#include "Zandrift/scene/mesh9.h"
#include "Zandrift/track/dirtbike.h"
#include "Zandrift/track/trackcolor.h"
#include "Zandrift/track/trackfile.h"
#include "platform/core/messages.h"
#include "platform/core/paths.h"
#include "platform/gfx/imagefile.h"
#include "platform/gfx/texturefile.h"

using trackfile::GateRecord;
using trackfile::TerrainData;
using trackfile::TrackFileRecord;

namespace {

constexpr int kSerializeLine = 2412;
constexpr int kLoadTextLine = 339;
constexpr const char* kTooOld = "File is too old, please reexport";

void ShowError(const std::string& text) {
    DebugTrace("%s", text.c_str());
    platform::ShowMessage("Error", text);
}

// The file name part of a path, after the last '/' or '\\'.
std::size_t FileNameStart(const std::string& path) {
    const std::size_t separator = path.find_last_of("/\\");
    return separator == std::string::npos ? 0 : separator + 1;
}

// The path without the extension of its file name part.
std::string WithoutExtension(const std::string& path) {
    const std::size_t dot = path.rfind('.');
    return dot == std::string::npos || dot < FileNameStart(path) ? path : path.substr(0, dot);
}

std::string ShortNameOf(const std::string& path) {
    return WithoutExtension(path).substr(FileNameStart(path));
}
std::string SidePathOf(const std::string& path) {
    return WithoutExtension(path) + ".dat";
}

// The fields a track and its file record hold alike, in pairs (track
// field, record field), so that loading and saving share one list.
template <class Record, class Visit>
void ForEachPlainField(CDirtBike& bike, Record& record, Visit visit) {
    visit(bike.m_UniqueIDs, record.ids);
    visit(bike.m_nTrackKind, record.kind);
    visit(bike.m_fStartHeight, record.startHeight);
    visit(bike.m_fHeightScale, record.heightScale);
    visit(bike.m_nGridSize, record.gridSize);
    visit(bike.m_fTerrainSide, record.terrainSide);
    visit(bike.m_fHeightRange, record.heightRange);
    visit(bike.m_GateMeshName, record.gateMeshName);
    visit(bike.m_SkyMeshName, record.skyMeshName);
    visit(bike.m_SkyTextureName[0], record.skyTextureName1);
    visit(bike.m_SkyTextureName[1], record.skyTextureName2);
    visit(bike.m_nTerrainMode, record.terrainMode);
    visit(bike.m_nImageSizeMode, record.imageSizeMode);
}

template <class Record, class Visit>
void ForEachTerrainName(CDirtBike& bike, Record& record, Visit visit) {
    visit(bike.m_DetailTextureName, record.detailTextureName);
    visit(bike.m_ColorTextureName, record.colorTextureName);
    visit(bike.m_GroundTextureName, record.groundTextureName);
    visit(bike.m_TrackHeightImageName, record.trackHeightImageName);
    visit(bike.m_PerimeterHeightImageName, record.perimeterHeightImageName);
}

template <class Record, class Visit>
void ForEachColor(CDirtBike& bike, Record& record, Visit visit) {
    visit(bike.m_RoadColor, record.roadColor);
    visit(bike.m_GateLineColor, record.gateLineColor);
    visit(bike.m_GroundColor, record.groundColor);
}

constexpr auto kToTrack = [](auto& track, const auto& file) { track = file; };
constexpr auto kToFile = [](const auto& track, auto& file) { file = track; };
constexpr auto kColorToTrack = [](math::Vec4& track, std::uint32_t file) { track = UnpackARGB(file); };
constexpr auto kColorToFile = [](const math::Vec4& track, std::uint32_t& file) { file = PackARGB(track); };

// Reads what is left of a stream, lets `parse` take what it needs from the
// start of it (it sets `used`), and leaves the stream right after that.
template <class Parse>
auto ReadFromStream(std::FILE* file, Parse parse) {
    const long start = std::ftell(file);
    std::string rest;
    char buffer[65536];
    for (std::size_t got; (got = std::fread(buffer, 1, sizeof buffer, file)) > 0;)
        rest.append(buffer, got);
    std::size_t used = 0;
    auto result = parse(std::string_view(rest), used);
    std::fseek(file, start + static_cast<long>(result ? used : 0), SEEK_SET);
    return result;
}

// Every image blob must be an image file the loader reads, whether or not
// a texture is made of it now.
std::string CheckImageBlobs(const TerrainData& data, const std::string& name) {
    const std::pair<const std::string*, const char*> blobs[] = {
        {&data.detailImage, "detail"}, {&data.colorImage, "colour"}, {&data.groundImage, "ground"}};
    for (const auto& [blob, what] : blobs) {
        gfx::ImageInfo info;
        std::string reason;
        if (!blob->empty() && !gfx::GetImageInfoFromMemory(*blob, info, &reason)) {
            return "File " + name + " is damaged: its " + what + " texture is not an image (" + reason +
                   ").\n";
        }
    }
    return {};
}

std::vector<STerrainCell> CellsFromBytes(const std::string& bytes) {
    std::vector<STerrainCell> cells(bytes.size() / sizeof(STerrainCell));
    std::memcpy(cells.data(), bytes.data(), cells.size() * sizeof(STerrainCell));
    return cells;
}

std::string BytesFromCells(const std::vector<STerrainCell>& cells) {
    return std::string(reinterpret_cast<const char*>(cells.data()), cells.size() * sizeof(STerrainCell));
}

// A texture from an image blob at the asked size (kDefault: its own), or
// none: without graphics or a device the blob is only checked.
gfx::TexturePtr TextureFromBlob(CDirtBike& bike, const std::string& blob, int width, int height) {
    if (blob.empty() || !bike.m_bLoadGraphics || !bike.m_pd3dDevice) return nullptr;
    gfx::TextureLoadParams params;
    params.width = width;
    params.height = height;
    gfx::TexturePtr texture;
    std::string error;
    if (gfx::CreateTextureFromFileInMemoryEx(*bike.m_pd3dDevice, blob, params, &texture, nullptr, &error) <
        0) {
        DebugTrace("Track %s: %s\n", bike.m_TrackFileName.c_str(), error.c_str());
        return nullptr;
    }
    return texture;
}

// The level-0 image of a texture as a BMP file; empty without a texture.
std::string BlobFromTexture(CDirtBike& bike, const gfx::TexturePtr& texture) {
    std::string bytes;
    if (!texture || !bike.m_pd3dDevice) return bytes;
    if (gfx::SaveTextureToFileInMemory(*bike.m_pd3dDevice, gfx::ImageFileType::Bmp, texture, &bytes) < 0) {
        bytes.clear();
    }
    return bytes;
}

void SetTerrainNames(CDirtBike& bike, const TrackFileRecord& record) {
    ForEachTerrainName(bike, record, kToTrack);
}

// Terrain data that was read: the cells and, with graphics, the textures
// (detail at its own size, colour and ground at N x N).
void SetTerrainData(CDirtBike& bike, const TerrainData& data) {
    const int n = bike.m_nGridSize;
    bike.m_pDetailTexture = TextureFromBlob(bike, data.detailImage, gfx::kDefault, gfx::kDefault);
    bike.m_pColorTexture = TextureFromBlob(bike, data.colorImage, n, n);
    bike.m_pGroundTexture = TextureFromBlob(bike, data.groundImage, n, n);
    bike.m_TrackCells = CellsFromBytes(data.trackCells);
    bike.m_PerimeterCells = CellsFromBytes(data.perimeterCells);
}

// Without terrain data the build makes it from the named images: the two
// height images stay loaded for it, the others only with graphics.
void LoadNamedTerrainImages(CDirtBike& bike) {
    const int n = bike.m_nGridSize;
    const struct {
        const std::string& name;
        gfx::TexturePtr& texture;
        int size;
        bool forBuild;
    } images[] = {{bike.m_DetailTextureName, bike.m_pDetailTexture, 0, false},
                  {bike.m_ColorTextureName, bike.m_pColorTexture, n, false},
                  {bike.m_GroundTextureName, bike.m_pGroundTexture, n, false},
                  {bike.m_TrackHeightImageName, bike.m_pTrackHeightImage, n, true},
                  {bike.m_PerimeterHeightImageName, bike.m_pPerimeterHeightImage, n, true}};
    for (const auto& image : images) {
        bike.LoadTexture(image.name, &image.texture, image.size, image.size);
        if (!bike.m_bLoadGraphics && !image.forBuild) image.texture = nullptr;
    }
}

// Applies the terrain section of a record; 1 when the terrain data itself
// came with it (inline or from the side file), 0 when only the names did.
int ApplyTerrain(CDirtBike& bike, const TrackFileRecord& record, const std::optional<TerrainData>& side) {
    if (record.inlineTerrain) {
        SetTerrainData(bike, *record.inlineTerrain);
        return 1;
    }
    SetTerrainNames(bike, record);
    if (side) {
        SetTerrainData(bike, *side);
        return 1;
    }
    LoadNamedTerrainImages(bike);
    return 0;
}

// The side file's terrain data when it is sound and was made for the track
// file with this key; otherwise the reason is logged and nullopt answered.
std::optional<TerrainData> SideDataOf(std::string_view bytes, int gridSize, const trackfile::SideFileKey& key,
                                      const std::string& path) {
    std::string error;
    std::optional<TerrainData> data = trackfile::ReadSideFile(bytes, gridSize, key, path, &error);
    if (data) error = CheckImageBlobs(*data, path);
    if (error.empty()) return data;
    DebugTrace("%sIts terrain data is made again.\n", error.c_str());
    return std::nullopt;
}

// The side file of a track of version 18 on, when it exists and belongs to
// the track file. A damaged, stale or foreign side file is only a cache: the
// build makes the terrain data again and rewrites it.
std::optional<TerrainData> ReadSide(const std::string& path, int gridSize,
                                    const trackfile::SideFileKey& key) {
    std::string bytes;
    if (path.empty() || !platform::ReadFileBytes(path, bytes)) return std::nullopt;
    return SideDataOf(bytes, gridSize, key, path);
}

SGate GateFromRecord(const GateRecord& record) {
    SGate gate;
    gate.m_nProfileKind = record.kind;
    gate.m_nLength = record.length;
    gate.m_nHeight = record.height;
    gate.m_nWidth = record.width;
    gate.m_nRise = record.rise;
    gate.m_nShoulder = record.shoulder;
    return gate;
}

GateRecord RecordFromGate(const SGate& gate) {
    return {gate.m_nProfileKind, gate.m_nLength, gate.m_nHeight,
            gate.m_nWidth,       gate.m_nRise,   gate.m_nShoulder};
}

// The gate list becomes the given gates, the cursor on the last one.
void SetGates(CDirtBike& bike, const std::vector<GateRecord>& gates) {
    bike.m_Gates.clear();
    for (const GateRecord& gate : gates)
        bike.m_Gates.push_back(GateFromRecord(gate));
    bike.m_nCurrentGate = static_cast<int>(bike.m_Gates.size()) - 1;
}

// What every load does once its file has passed: a reset track with the
// file's name, the key its side file must carry and the load-graphics flag.
void BeginLoad(CDirtBike& bike, const SCheckedTrackFile& file, int loadGraphics) {
    bike.Reset();
    bike.m_bLoadGraphics = loadGraphics;
    if (loadGraphics) bike.m_LastLoadedName = file.name;
    bike.m_TrackFileName = file.name;
    bike.m_ShortName = ShortNameOf(file.name);
    bike.m_SideFilePath = SidePathOf(file.name);
    bike.m_SideFileKey = file.sideKey;
}

void ApplyRecord(CDirtBike& bike, const TrackFileRecord& record, const std::optional<TerrainData>& side) {
    ForEachPlainField(bike, record, kToTrack);
    ForEachColor(bike, record, kColorToTrack);
    if (record.script) bike.SetScript(*record.script);
    SetGates(bike, record.gates);
    bike.m_bTerrainDataPresent = ApplyTerrain(bike, record, side);
    for (const trackfile::GateMeshRecord& mesh : record.gateMeshes) {
        bike.AddGateObject(nullptr, &mesh.world, mesh.shown);
    }
    for (const trackfile::SceneGroupRecord& group : record.sceneGroups) {
        for (const math::Matrix& world : group.worlds) {
            bike.AddSceneObject(nullptr, &world, group.meshName, static_cast<std::uint32_t>(group.flags),
                                group.priority);
        }
    }
    bike.m_bCenterTrack = record.startTransform ? 0 : 1;
    if (record.startTransform) bike.m_StartTransform = *record.startTransform;
}

// The record of a binary track file once it has passed every check; the
// refusal is shown.
std::optional<TrackFileRecord> CheckBinary(const std::string& name, std::string_view bytes) {
    trackfile::TrackFileResult result = trackfile::ReadTrackFile(bytes, name);
    if (result.status == trackfile::ReadStatus::TooOld) {
        platform::ShowMessage("Error", kTooOld);
        return std::nullopt;
    }
    if (result.status != trackfile::ReadStatus::Ok) {
        ShowError(result.error);
        return std::nullopt;
    }
    if (result.record.inlineTerrain) {
        const std::string problem = CheckImageBlobs(*result.record.inlineTerrain, name);
        if (!problem.empty()) {
            ShowError(problem);
            return std::nullopt;
        }
    }
    if (result.record.version <= trackfile::kWarnVersion) platform::ShowMessage("Warning", kTooOld);
    return std::move(result.record);
}

void ApplyBinary(CDirtBike& bike, const TrackFileRecord& record) {
    const std::optional<TerrainData> side =
        record.inlineTerrain ? std::nullopt
                             : ReadSide(bike.m_SideFilePath, record.gridSize, bike.m_SideFileKey);
    ApplyRecord(bike, record, side);
    bike.m_nShadowMode = 2;
    bike.Build();
    bike.CompareCheckHeights(record.checkHeights);
}

// The gates of a text track with the text form's fixed settings, built.
void ApplyText(CDirtBike& bike, const std::vector<GateRecord>& gates) {
    SetGates(bike, gates);
    bike.m_fStartHeight = -100;
    bike.m_fHeightScale = 1000;
    bike.m_RoadColor = UnpackARGB(trackfile::kDefaultRoadColor);
    bike.m_GateLineColor = UnpackARGB(trackfile::kDefaultGateLineColor);
    bike.m_GroundColor = UnpackARGB(trackfile::kDefaultGroundColor);
    bike.m_DetailTextureName = "textures/detail.jpg";
    bike.LoadTexture(bike.m_DetailTextureName, &bike.m_pDetailTexture, 0, 0);
    bike.m_fTerrainSide = 51200;
    bike.m_fHeightRange = 1.0f;
    bike.m_nGridSize = 512;
    bike.m_nTerrainMode = 1;
    bike.m_bCenterTrack = 1;
    bike.Build();
}

// Parses a text track; shows the refusal. Nullopt when refused.
std::optional<std::vector<GateRecord>> ParseText(const std::string& name, const std::string& bytes) {
    trackfile::TextTrackResult result = trackfile::ParseTextTrack(bytes, name);
    if (!result.ok) {
        ShowError(result.error);
        return std::nullopt;
    }
    return std::move(result.gates);
}

TrackFileRecord RecordOfTrack(CDirtBike& bike) {
    TrackFileRecord record;
    ForEachPlainField(bike, record, kToFile);
    ForEachColor(bike, record, kColorToFile);
    ForEachTerrainName(bike, record, kToFile);
    record.script = bike.m_Script;
    if (record.kind == CDirtBike::kKindGates) {
        for (const SGate& gate : bike.m_Gates)
            record.gates.push_back(RecordFromGate(gate));
    }
    for (const CMesh* mesh : bike.m_GateObjects) {
        record.gateMeshes.push_back({mesh->GetTransform(), static_cast<std::int32_t>(mesh->GetFlags() & 1)});
    }
    for (const SSceneGroup& group : bike.GroupSceneObjects()) {
        record.sceneGroups.push_back({group.m_pMesh->GetFileName(),
                                      static_cast<std::int32_t>(group.m_pMesh->GetFlags()),
                                      group.m_pMesh->GetPriority(), group.m_Matrices});
    }
    record.startTransform = bike.m_StartTransform;
    record.checkHeights = bike.ComputeCheckHeights();
    return record;
}

bool WriteOrReport(const std::string& path, const std::string& bytes) {
    if (platform::WriteFileAtomic(path, bytes)) return true;
    ShowError("File " + path + " could not be written.\n");
    return false;
}

int Save(CDirtBike& bike, const std::string& name) {
    if (bike.GetNumWayPoints() < 3) {
        platform::ShowMessage("Error", "Track has no gate.\n");
        return 0;
    }
    bike.m_TrackFileName = name;
    bike.m_ShortName = ShortNameOf(name);
    bike.m_SideFilePath = SidePathOf(name);
    std::string trackBytes;
    std::string error;
    if (!trackfile::WriteTrackFile(RecordOfTrack(bike), name, trackBytes, &error)) {
        ShowError(error);
        return 0;
    }
    bike.m_SideFileKey = trackfile::SideFileKeyOf(trackBytes);
    // Without complete terrain data no side file is written: the next load
    // makes the terrain from the images and writes it then.
    std::string sideBytes;
    bike.WriteTerrainData(nullptr, sideBytes);
    if (!sideBytes.empty() && !WriteOrReport(bike.m_SideFilePath, sideBytes)) return 0;
    return WriteOrReport(name, trackBytes) ? 1 : 0;
}

}  // namespace

int CDirtBike::Serialize(const std::string& fileName, int save, int loadGraphics) {
    DebugTrace("CDirtBike Serialize\n");
    if (save) return Save(*this, fileName);
    const std::optional<SCheckedTrackFile> file =
        CheckTrackFile(loadGraphics && fileName.empty() ? m_LastLoadedName : fileName);
    return file ? LoadCheckedFile(*file, loadGraphics) : 0;
}

std::optional<SCheckedTrackFile> CDirtBike::CheckTrackFile(const std::string& fileName) {
    std::string bytes;
    if (!platform::ReadFileBytes(fileName, bytes)) {
        ShowTrackFileNotFound(fileName, kSerializeLine);
        return std::nullopt;
    }
    SCheckedTrackFile file;
    file.name = fileName;
    file.sideKey = trackfile::SideFileKeyOf(bytes);
    file.binary = trackfile::IsBinaryTrackFile(bytes);
    if (file.binary) {
        std::optional<TrackFileRecord> record = CheckBinary(fileName, bytes);
        if (!record) return std::nullopt;
        file.record = std::move(*record);
        return file;
    }
    std::optional<std::vector<GateRecord>> gates = ParseText(fileName, bytes);
    if (!gates) return std::nullopt;
    file.record.gates = std::move(*gates);
    return file;
}

int CDirtBike::LoadCheckedFile(const SCheckedTrackFile& file, int loadGraphics) {
    BeginLoad(*this, file, loadGraphics);
    if (file.binary)
        ApplyBinary(*this, file.record);
    else
        ApplyText(*this, file.record.gates);
    return 1;
}

int CDirtBike::LoadText(const std::string& fileName) {
    std::string bytes;
    if (!platform::ReadFileBytes(fileName, bytes)) {
        ShowTrackFileNotFound(fileName, kLoadTextLine);
        return 0;
    }
    const std::optional<std::vector<GateRecord>> gates = ParseText(fileName, bytes);
    if (!gates) return 0;
    ApplyText(*this, *gates);
    return 1;
}

int CDirtBike::ExportText(const std::string& fileName) {
    std::vector<GateRecord> gates;
    for (const SGate& gate : m_Gates)
        gates.push_back(RecordFromGate(gate));
    return WriteOrReport(fileName, trackfile::FormatTextTrack(gates)) ? 1 : 0;
}

int CDirtBike::ReadTerrainData(int version, std::FILE* trackFile, std::FILE* sideFile) {
    TrackFileRecord record;
    record.gridSize = m_nGridSize;
    std::string error;
    const auto used = ReadFromStream(trackFile, [&](std::string_view bytes, std::size_t& taken) {
        const std::optional<std::size_t> section =
            trackfile::ReadTerrainSection(bytes, version, record, m_TrackFileName, &error);
        taken = section.value_or(0);
        return section;
    });
    if (!used) {
        ShowError(error);
        return 0;
    }
    std::optional<TerrainData> side;
    if (!record.inlineTerrain && sideFile) {
        side = ReadFromStream(sideFile, [&](std::string_view bytes, std::size_t& taken) {
            taken = bytes.size();
            return SideDataOf(bytes, m_nGridSize, m_SideFileKey, m_SideFilePath);
        });
    }
    m_bTerrainDataPresent = ApplyTerrain(*this, record, side);
    return m_bTerrainDataPresent;
}

void CDirtBike::WriteTerrainData(std::string* trackFile, std::string& sideFile) {
    if (trackFile) {
        TrackFileRecord names;
        ForEachTerrainName(*this, names, kToFile);
        trackfile::WriteTerrainNames(names, *trackFile);
    }
    const TerrainData data{BlobFromTexture(*this, m_pDetailTexture), BlobFromTexture(*this, m_pColorTexture),
                           BlobFromTexture(*this, m_pGroundTexture), BytesFromCells(m_TrackCells),
                           BytesFromCells(m_PerimeterCells)};
    std::string error;
    if (!trackfile::WriteSideFile(data, m_nGridSize, m_SideFileKey, m_SideFilePath, sideFile, &error)) {
        DebugTrace("No side file for %s: %s", m_TrackFileName.c_str(), error.c_str());
        sideFile.clear();
    }
}

int CDirtBike::SkipTerrainData(int version, std::FILE* trackFile) {
    TrackFileRecord record;
    record.gridSize = m_nGridSize;
    ReadFromStream(trackFile, [&](std::string_view bytes, std::size_t& taken) {
        const std::optional<std::size_t> section =
            trackfile::ReadTerrainSection(bytes, version, record, m_TrackFileName);
        taken = section.value_or(0);
        return section;
    });
    if (version >= 18) SetTerrainNames(*this, record);
    return 0;
}

void CDirtBike::ReadTextureName(std::string& name, gfx::TexturePtr* texture, std::FILE* file, int width,
                                int height) {
    const std::optional<std::string> text = ReadFromStream(
        file, [](std::string_view bytes, std::size_t& taken) { return trackfile::ReadString(bytes, taken); });
    name = text.value_or(std::string());
    if (texture) LoadTexture(name, texture, width, height);
}

std::vector<SSceneGroup> CDirtBike::GroupSceneObjects() {
    std::vector<CMesh*> meshes = m_SceneObjects;
    std::stable_sort(meshes.begin(), meshes.end(),
                     [](const CMesh* a, const CMesh* b) { return a->GetFileName() < b->GetFileName(); });
    std::vector<SSceneGroup> groups;
    for (CMesh* mesh : meshes) {
        if (groups.empty() || groups.back().m_pMesh->GetFileName() != mesh->GetFileName()) {
            groups.push_back({mesh, {}});
        }
        groups.back().m_Matrices.push_back(mesh->GetTransform());
    }
    return groups;
}
