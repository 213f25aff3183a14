#version 120
// Skinned mesh vertex shader, 1 influence per vertex: the vertex is moved by
// up to 26 bones of a palette, lit by one directional light plus the ambient
// and emissive colour, and passes texture coordinate set 0 on.
//
// Constant registers (four floats each):
//   c0          (1, 0, 0, 765.01): turns the blend indices, read as a colour,
//               into register offsets (3 registers per palette entry)
//   c1          direction towards the light, w 0
//   c2 .. c5    the view-projection matrix, transposed
//   c7          ambient and emissive colour
//   c8          diffuse colour (material x light), w 1
//   c9 + 3k     palette entry k: its bone matrix transposed, first three rows
// Inputs: position, blend indices as a colour (the first names the one
// bone that takes the whole vertex), normal, texture coordinates.

const int kInfluences = 1;
const float kLastOffset = 84.0;  // highest palette offset whose rows fit in c

uniform vec4 c[96];
attribute vec4 aPosition;
attribute vec4 aBlendWeight;
attribute vec4 aBlendIndices;
attribute vec3 aNormal;
attribute vec4 aTexCoord0;

void main() {
    vec4 offsets = clamp(floor(aBlendIndices.zyxw * c[0].w), 0.0, kLastOffset);
    vec3 position = vec3(0.0);
    vec3 normal = vec3(0.0);
    float rest = 1.0;
    for (int i = 0; i < kInfluences; ++i) {
        float weight = i == kInfluences - 1 ? rest : aBlendWeight[i];
        rest -= weight;
        int r = 9 + int(offsets[i]);
        position += weight * vec3(dot(aPosition, c[r]), dot(aPosition, c[r + 1]), dot(aPosition, c[r + 2]));
        normal += weight * vec3(dot(aNormal, c[r].xyz), dot(aNormal, c[r + 1].xyz), dot(aNormal, c[r + 2].xyz));
    }
    vec4 world = vec4(position, 1.0);
    gl_Position = zd_DeviceClip(vec4(dot(world, c[2]), dot(world, c[3]), dot(world, c[4]), dot(world, c[5])));

    if (dot(normal, normal) > 0.0) normal = normalize(normal);
    float lit = max(dot(normal, c[1].xyz), 0.0);
    gl_FrontColor = vec4(c[7].rgb + c[8].rgb * lit, c[8].a);
    gl_TexCoord[0] = aTexCoord0;
}
