// Progress jobs: long work (terrain shadow data, a track's side file,
// training from a training set, rebuilding every track) split into calls
// that the frame loop makes once per frame, behind the loading screen,
// first in first out. While a job is queued no simulation step and no
// script function runs.
#pragma once

#include <cstddef>
#include <vector>

// Size in bytes of the UTF-8 text buffer handed to a job (256 characters;
// plug-in jobs write at most the interface's kProgressTextSize).
inline constexpr std::size_t kProgressTextBytes = 1024;

// Does up to `steps` units of work; writes its text (when the job shows it)
// and its progress 0..1; returns nonzero when the job is finished.
using ProgressCallback = int (*)(void* data, char* text, float* progress, int steps);
// Stops a job the player may leave with Escape, instead of its next call:
// undoes what it began and drops whatever else it queued.
using ProgressStop = void (*)(void* data);

struct SProgressBar {
    ProgressCallback callback = nullptr;
    int steps = 1;                // work units per call, adapted every frame
    void* data = nullptr;         // handed back to the callback
    int show = 0;                 // nonzero: text and progress are shown
    const void* owner = nullptr;  // who queued it; jobs of an owner that goes away are dropped
    unsigned serial = 0;          // tells a job apart while its callback changes the queue
    ProgressStop stop = nullptr;  // set: Escape stops the job (the stop is called, the job dropped)
};

// The job queue, in queue order.
extern std::vector<SProgressBar> g_ProgressBars;
// The last progress of a shown job.
extern float g_fLoadingProgress;

// Appends a job; a null callback removes the last job instead (nothing when
// the queue is empty). Steps below 1 become 1.
void AddProgressBar(ProgressCallback callback, void* data, int steps, int show, const void* owner = nullptr,
                    ProgressStop stop = nullptr);

// Escape was pressed behind the loading screen: drops every job that can be
// stopped, after calling its stop. False when none could.
bool StopProgressJobs();

// Drops every queued job of an owner (a plug-in being unloaded, a scene
// being destroyed), so no callback outlives the code or data it uses.
void RemoveProgressBars(const void* owner);
