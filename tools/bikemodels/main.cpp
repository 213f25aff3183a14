// make_bike_models <install folder>: writes the five bike and five rider
// models into the folder.
#include <cstdio>
#include <string>

#include "tools/bikemodels/bikemodels.h"
#include "tools/commandline.h"

constexpr char kUsage[] = "usage: make_bike_models <install folder>";

int main(int argc, char** argv) {
    std::string folder;
    tools::COptionParser line(kUsage);
    if (const auto status =
            line.Parse(argc, argv, {{"<install folder>", tools::Text(folder, "a folder")}}, 1))
        return *status;
    std::string error;
    if (!tools::WriteBikeModels(folder, error)) {
        std::fprintf(stderr, "make_bike_models: %s\n", error.c_str());
        return 1;
    }
    return 0;
}
