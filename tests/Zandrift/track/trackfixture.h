// A headless application with a gate mesh and a scenery mesh on disk, for
// the tests of the track object.
#pragma once

#include <string>
#include <vector>

#include "../app/appfixture.h"
#include "Zandrift/track/dirtbike.h"

// A gate: one box 2400 wide (x), 100 deep (y) and 300 high (z), standing on
// the origin.
constexpr char kGate[] = R"(xof 0303txt 0032
Frame Gate {
  Mesh {
    8;
    -1200;-50;0;, 1200;-50;0;, 1200;50;0;, -1200;50;0;,
    -1200;-50;300;, 1200;-50;300;, 1200;50;300;, -1200;50;300;;
    2; 3;0,2,1;, 3;4,5,6;;
  }
}
)";

inline math::Matrix At(float x, float y = 0, float z = 0) {
    math::Matrix m;
    m[3][0] = x;
    m[3][1] = y;
    m[3][2] = z;
    return m;
}

inline void ExpectMatrix(const math::Matrix& actual, const math::Matrix& expected) {
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            EXPECT_FLOAT_EQ(actual[r][c], expected[r][c]) << r << "," << c;
}

class TrackTest : public AppTest {
protected:
    void SetUp() override {
        AppTest::SetUp();
        WriteFile("models/gates/gatelarge.x", kGate);
        WriteFile("models/scenery/rock.x", kGate);
        std::string effect;
        ASSERT_TRUE(
            platform::ReadFileBytes(std::string(ZD_SOURCE_DIR) + "/data/skinning/SkinnedMesh.fx", effect));
        WriteFile("skinning/SkinnedMesh.fx", effect);
        StartCounting();
    }

    CDirtBike& Track() { return app.m_DirtBike; }

    int LiveMeshes() {
        int count = 0;
        for (int i = 0; i < app.m_pMesh.GetSize(); ++i)
            count += app.m_pMesh[i] ? 1 : 0;
        return count;
    }

    // The x positions of the gate meshes in list order.
    std::vector<float> GateObjectXs() {
        std::vector<float> xs;
        for (const CMesh* mesh : Track().m_GateObjects)
            xs.push_back(mesh->GetTransform()[3][0]);
        return xs;
    }

    void AddGates(int count) {
        Track().m_Gates.clear();
        for (int i = 0; i < count; ++i) {
            SGate gate;
            gate.m_nLength = 100 * (i + 1);
            gate.m_BuildFrame = At(static_cast<float>(i));
            Track().m_Gates.push_back(gate);
        }
    }
};
