// The contract between the game and its AI plug-ins.
//
// A plug-in is a shared object "ai/<Name>.release.so" that exports exactly the
// twenty plug-in functions below (extern "C", undecorated names). The game
// loads it with dlopen (RTLD_LOCAL), binds the twenty by name and drives one
// AI object per computer bike through them. In the other direction the game's
// executable exports the nineteen host functions; a plug-in binds them by name
// from the main program (dlopen(NULL) + dlsym) when it creates its first AI.
//
// Everything runs on the game's main thread. Texts crossing the boundary are
// UTF-8 (file names, debug texts, progress-job texts). Vectors cross by
// reference: both modules share one C++ standard library and one heap, so
// the callee may resize what the caller owns.
//
// This header depends on nothing of the game but the AI file header (the 36
// bytes that start every AI file), the bike's state record and the C++
// standard library.
#pragma once

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <vector>

#include "Neural/AIFileHeader.h"
#include "Neural/BikeState.h"

// ---- Plain data crossing the boundary --------------------------------------

// A 4 x 4 row-vector transform, m[row][column]: row 0 the right (X) axis,
// row 1 the Y axis, row 2 up, row 3 the position.
struct SAIMatrix {
    float m[4][4];
};
static_assert(sizeof(SAIMatrix) == 64);

// One other bike as GetOtherBikesInfo reports it.
struct SOtherBikeInfo {
    SAIVector3 m_vPosition;
    SAIVector3 m_vVelocity;
};
static_assert(sizeof(SOtherBikeInfo) == 24);

// Reward events sent with NewEvent.
enum EAIEvent : int {
    kEventGateCentral = 0,   // value: distance from the gate's centre
    kEventGateOutside = 1,   // passed outside the central part
    kEventCrash = 2,         //
    kEventTimeOut = 3,       // checkpoint time-out
    kEventLapCompleted = 4,  // value: the lap time in seconds
};

// ---- Progress jobs ---------------------------------------------------------

// The size of the text buffer the game hands a progress job; a job writes a
// zero-terminated UTF-8 text of at most kProgressTextSize - 1 bytes.
inline constexpr std::size_t kProgressTextSize = 256;

// A job the game runs between frames until it answers nonzero (finished).
// data is what the job was queued with; steps is how much work the game
// allows this call (at least 1); progress receives 0 .. 1.
using AIProgressJob = int (*)(void* data, char* text, float* progress, int steps);

// ---- The twenty plug-in functions ------------------------------------------

// An AI object is opaque to the game.
using AIHandle = void*;

namespace aiplugin {
// fileName: the AI file (population or network); load: read it.
// Null when the AI cannot be made (the plug-in has shown why).
using CreateAI = AIHandle (*)(const char* fileName, int load);
using DestroyAI = void (*)(AIHandle ai);
// Reads the state fields of the record and writes its controls; transform is
// the bike's forward transform: row 1 (Y) is the horizontal direction of
// travel (the horizontal velocity when (-Y axis) . velocity > 100, else the
// record's negated Y axis made horizontal), row 0 (X) points to its right,
// row 2 is up and row 3 the bike's position. A point (x, y, 0) in this frame
// lies y units ahead of the bike and x units to its right.
using DecisionMaking = void (*)(AIHandle ai, SBikeState* state, const SAIMatrix* transform);
using RenderAI = void (*)(AIHandle ai, int drawSensors);
using GenerateAIFromTrainingSet = void (*)(AIHandle ai, const char* trainingSetFile);
// Called once per fixed step (0.01 s) for every AI.
using UpdateAI = void (*)(AIHandle ai);
using CanAIBeOptimisedUsingGA = int (*)(AIHandle ai);
using GetNumberOfWeights = int (*)(AIHandle ai);
// Reads from weights[index] on and advances index past what it read.
using PutWeights = void (*)(AIHandle ai, const std::vector<float>& weights, unsigned& index);
// Appends the AI's weights.
using GetWeights = void (*)(AIHandle ai, std::vector<float>& weights);
using SetGeneration = void (*)(AIHandle ai, int generation);
using GetGeneration = int (*)(AIHandle ai);
using SaveWeights = void (*)(AIHandle ai, int unused);
using GetFitness = float (*)(AIHandle ai);
// The name at the head of the plug-in's AI files (at most 31 bytes).
using GetAIName = const char* (*)();
// 3 for this interface.
using GetAIVersion = int (*)();
// Must equal the game's debug setting (0 for release plug-ins).
using GetDebug = int (*)();
using NewEvent = void (*)(AIHandle ai, int kind, float value);
using NewEpisode = void (*)(AIHandle ai);
using NewFitness = void (*)(AIHandle ai);
}  // namespace aiplugin

inline constexpr int kAIInterfaceVersion = 3;

// The exported names, in the order the game binds them.
inline constexpr const char* kPluginFunctionNames[] = {"CreateAI",
                                                       "DestroyAI",
                                                       "DecisionMaking",
                                                       "RenderAI",
                                                       "GenerateAIFromTrainingSet",
                                                       "UpdateAI",
                                                       "CanAIBeOptimisedUsingGA",
                                                       "GetNumberOfWeights",
                                                       "PutWeights",
                                                       "GetWeights",
                                                       "SetGeneration",
                                                       "GetGeneration",
                                                       "SaveWeights",
                                                       "GetFitness",
                                                       "GetAIName",
                                                       "GetAIVersion",
                                                       "GetDebug",
                                                       "NewEvent",
                                                       "NewEpisode",
                                                       "NewFitness"};
static_assert(std::size(kPluginFunctionNames) == 20);

// ---- The nineteen host functions -------------------------------------------

namespace aihost {
// The track frame at a distance along the track from a waypoint.
using GetWayPointTransform = void (*)(SAIMatrix* out, int wayPoint, float distance);
// The track's centre point and direction there.
using GetWayPointPosition = void (*)(SAIVector3* out, int wayPoint, float distance);
using GetWayPointDirection = void (*)(SAIVector3* out, int wayPoint, float distance);
using GetWayPointWidth = float (*)(int wayPoint, float distance);
// Debug drawing for the next frame; colours are 0xAARRGGBB.
using ImmediateDrawVertex = void (*)(SAIVector3 position, float size, std::uint32_t colour);
using ImmediateDrawLine = void (*)(SAIVector3 a, SAIVector3 b, std::uint32_t colour);
using ImmediateDrawText = void (*)(const char* text);
// x, y, w, h as fractions of the screen.
using ImmediateDrawRectangle = void (*)(float x, float y, float w, float h, float z, std::uint32_t colour);
using TerrainGetHeight = float (*)(float x, float y);
// Loads a track (an empty name with loadGraphics 1 reloads the race track);
// nonzero on success.
using TrackCreate = int (*)(const char* trackFile, int loadGraphics);
// The current track's identifier i, 0 .. 9.
using TrackGetUniqueID = int (*)(int i);
using TrackGetShortName = const char* (*)();
using TrackGetFileName = const char* (*)();
// The forward transform of a bike with that Y axis, velocity and position,
// as DecisionMaking receives it.
using GetForwardTransform = void (*)(SAIMatrix* out, const SAIVector3* yAxis, const SAIVector3* velocity,
                                     const SAIVector3* position);
using GetAIVersion = int (*)();
// Queues a progress job; a null job removes the last queued one.
using AddProgressBar = void (*)(AIProgressJob job, void* data, int steps, int showText);
using ProfilerStart = void (*)(int slot);
using ProfilerStop = void (*)(int slot);
// Fills the list with every bike but the one driven by the given AI.
using GetOtherBikesInfo = void (*)(AIHandle ai, std::vector<SOtherBikeInfo>& bikes);
}  // namespace aihost

// The host names, in the order a plug-in binds them.
inline constexpr const char* kHostFunctionNames[] = {
    "GetWayPointTransform", "GetWayPointPosition", "GetWayPointDirection", "GetWayPointWidth",
    "ImmediateDrawVertex",  "ImmediateDrawLine",   "ImmediateDrawText",    "ImmediateDrawRectangle",
    "TerrainGetHeight",     "TrackCreate",         "TrackGetUniqueID",     "TrackGetShortName",
    "TrackGetFileName",     "GetForwardTransform", "GetAIVersion",         "AddProgressBar",
    "ProfilerStart",        "ProfilerStop",        "GetOtherBikesInfo"};
static_assert(std::size(kHostFunctionNames) == 19);
