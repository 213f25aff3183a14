#version 120
// Skinned mesh effect: the vertex is moved by up to four bones of a palette
// of 26, lit by one directional light plus the ambient and emissive colour;
// the texture of stage 0 is modulated by the lit colour, then fogged.
//
// Parameters:
//   mViewProj          view x projection
//   lhtDir             direction towards the light, w 0
//   lightDiffuse       the light's diffuse colour, w 1
//   mWorldMatrixArray  the palette: each entry's bone matrix
//   MaterialAmbient    ambient and emissive colour
//   MaterialDiffuse    the material's diffuse colour
//   CurNumBones        influences per vertex - 1
// Inputs: position, blend weights (CurNumBones of them; the last influence
// takes what makes the sum 1), blend indices as a colour, normal, texture
// coordinates.

uniform mat4 mViewProj;
uniform vec4 lhtDir;
uniform vec4 lightDiffuse;
uniform mat4 mWorldMatrixArray[26];
uniform vec4 MaterialAmbient;
uniform vec4 MaterialDiffuse;
uniform int CurNumBones;
uniform sampler2D texture0;

varying vec4 vColor;
varying vec2 vTexCoord;

#ifdef VERTEX_SHADER
attribute vec4 aPosition;
attribute vec4 aBlendWeight;
attribute vec4 aBlendIndices;
attribute vec3 aNormal;
attribute vec4 aTexCoord0;

void main() {
    // Colour bytes back to 0..255; entries past the palette use its last.
    vec4 indices = clamp(floor(aBlendIndices.zyxw * 255.001953), 0.0, 25.0);
    vec3 position = vec3(0.0);
    vec3 normal = vec3(0.0);
    float rest = 1.0;
    for (int i = 0; i < 4; ++i) {
        if (i > CurNumBones) break;
        float weight = i == CurNumBones ? rest : aBlendWeight[i];
        rest -= weight;
        mat4 bone = mWorldMatrixArray[int(indices[i])];
        position += weight * (bone * aPosition).xyz;
        normal += weight * (mat3(bone) * aNormal);
    }
    gl_Position = zd_DeviceClip(mViewProj * vec4(position, 1.0));

    if (dot(normal, normal) > 0.0) normal = normalize(normal);
    float lit = max(dot(normal, lhtDir.xyz), 0.0);
    vColor = vec4(MaterialAmbient.rgb + MaterialDiffuse.rgb * lightDiffuse.rgb * lit, MaterialDiffuse.a);
    vTexCoord = aTexCoord0.xy;
}
#endif

#ifdef FRAGMENT_SHADER
void main() {
    gl_FragColor = zd_ApplyFog(vColor * texture2D(texture0, vTexCoord));
}
#endif
