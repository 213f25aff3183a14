// The one way the race's displays name and order riders: the headless race
// summary and the standings of the race screen both rank through here.
#pragma once

#include <algorithm>
#include <map>
#include <string>
#include <vector>

// Gives every rider whose name another rider shares its number after the
// name ("Evolution 3"), so riders of one AI file can be told apart. Rider
// has the members `name` and `number`.
template <class Rider>
void TellRidersApart(std::vector<Rider>& riders) {
    std::map<std::string, int> count;
    for (const Rider& rider : riders)
        ++count[rider.name];
    for (Rider& rider : riders)
        if (count[rider.name] > 1) rider.name += " " + std::to_string(rider.number);
}

// The riders told apart and ordered by key (the smaller first; the key ends
// with the rider's number, so riders equal otherwise keep their numbers'
// order).
template <class Rider, class Key>
std::vector<Rider> RankRiders(std::vector<Rider> riders, Key key) {
    TellRidersApart(riders);
    std::stable_sort(riders.begin(), riders.end(),
                     [&key](const Rider& a, const Rider& b) { return key(a) < key(b); });
    return riders;
}
