// make_bike_models <install folder>: writes the five bike and five rider
// models into the folder.
#include <cstdio>
#include <string>

#include "tools/bikemodels/bikemodels.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <install folder>\n", argc > 0 ? argv[0] : "make_bike_models");
        return 2;
    }
    std::string error;
    if (!tools::WriteBikeModels(argv[1], error)) {
        std::fprintf(stderr, "make_bike_models: %s\n", error.c_str());
        return 1;
    }
    return 0;
}
