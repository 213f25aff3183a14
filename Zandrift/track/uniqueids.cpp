// The track's identifiers and its terrain check, from the pure CRC and
// check-point code of trackid.h.
#include "Zandrift/track/dirtbike.h"
#include "Zandrift/track/trackid.h"

namespace {

std::int32_t AsId(std::uint32_t crc) {
    return static_cast<std::int32_t>(crc);
}

}  // namespace

void CDirtBike::ComputeUniqueIDs() {
    // Gates hash field by field and XOR together, so the identifier does not
    // depend on the gate order (recorded data depends on this exact value).
    std::uint32_t gates = 0;
    for (const SGate& gate : m_Gates) {
        for (const std::int32_t field : {gate.m_nProfileKind, gate.m_nLength, gate.m_nHeight, gate.m_nWidth,
                                         gate.m_nRise, gate.m_nShoulder})
            gates ^= ComputeCRC32Of(field);
    }
    m_UniqueIDs[0] = AsId(gates);
    m_UniqueIDs[1] = m_bCenterTrack ? 1 : AsId(ComputeCRC32Of(m_StartTransform));
    m_UniqueIDs[2] = AsId(ComputeCRC32Of(m_fStartHeight));
    m_UniqueIDs[3] = AsId(ComputeCRC32Of(m_fHeightScale));
    m_UniqueIDs[4] = AsId(ComputeCRC32Of(std::int32_t{m_nGridSize}));
    m_UniqueIDs[5] = AsId(ComputeCRC32Of(m_fTerrainSide));
    m_UniqueIDs[6] = 0;
    m_UniqueIDs[7] = AsId(ComputeCRC32Of(std::int32_t{m_nTerrainMode}));
    m_UniqueIDs[8] = AsId(ComputeCRC32Of(std::int32_t{m_nImageSizeMode}));
    // Identifier 9 is the value the track file carried.
}

CheckHeights CDirtBike::ComputeCheckHeights() {
    return ::ComputeCheckHeights(m_fTerrainSide, [this](float x, float y) { return GetHeight(x, y); });
}

void CDirtBike::CompareCheckHeights(const CheckHeights& stored) {
    m_fTerrainMismatch =
        ComputeTerrainMismatch(m_fTerrainSide, stored, [this](float x, float y) { return GetHeight(x, y); });
}
