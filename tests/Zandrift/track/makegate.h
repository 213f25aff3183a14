// A gate with the given fields, for building courses in tests.
#pragma once

#include "Zandrift/track/dirtbike.h"

inline SGate MakeGate(int kind, int length, int height, int width = 2400, int rise = 0, int shoulder = 0) {
    SGate gate;
    gate.m_nProfileKind = kind;
    gate.m_nLength = length;
    gate.m_nHeight = height;
    gate.m_nWidth = width;
    gate.m_nRise = rise;
    gate.m_nShoulder = shoulder;
    return gate;
}
