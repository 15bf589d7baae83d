@shader Terrain/Splat
@tags RenderType=Opaque Queue=Geometry
@keywords LAYERS_8 NORMALMAP_ON NO_LAYERS_23 NO_LAYERS_45 NO_LAYERS_67
@property _Control0 texture white
@property _Control1 texture black
@property _Splat0 texture white
@property _Splat1 texture white
@property _Splat2 texture white
@property _Splat3 texture white
@property _Splat4 texture white
@property _Splat5 texture white
@property _Splat6 texture white
@property _Splat7 texture white
@property _Normal0 texture bump
@property _Normal1 texture bump
@property _Normal2 texture bump
@property _Normal3 texture bump
@property _Normal4 texture bump
@property _Normal5 texture bump
@property _Normal6 texture bump
@property _Normal7 texture bump
@property _NormalPair0 texture bump
@property _NormalPair1 texture bump
@property _NormalPair2 texture bump
@property _NormalPair3 texture bump
@property _Color color 1 1 1 1

// Terrain surface blended from texture layers: _Control0 (and _Control1 with LAYERS_8) hold the
// weights of layers 0-3 (4-7) in RGBA across the terrain's uv; each layer _SplatN is tiled by
// _SplatN_ST, and only layers with weight at a fragment are sampled. NO_LAYERS_23 (_45, _67)
// leaves a pair out altogether, for terrain chunks that never show it. NORMALMAP_ON blends
// the layers' normal maps (tangent space, the terrain's tangents or the default +x): _Normal0-3,
// or with LAYERS_8 the packed pairs _NormalPair0-3, so a variant never needs more than 16
// texture units. Lit like Standard: ambient, the directional light with shadows, the fill and
// spot lights per pixel, per-vertex point lights, fog.

@pass ForwardBase cull=back zwrite=on ztest=lequal
@vertex
@include common.glsl
@include lighting.glsl
@include shadow.glsl
in vec3 a_Position;
in vec3 a_Normal;
in vec4 a_Tangent;
in vec2 a_UV;
out vec2 v_UV;
out vec3 v_World;
out vec3 v_Normal;
out vec3 v_PointLight;
out vec3 v_ShadowCoord;
out float v_Distance;
#ifdef NORMALMAP_ON
out vec3 v_Tangent;
out vec3 v_Bitangent;
#endif

void main() {
    vec3 world = objectToWorld(a_Position);
    vec3 normal = objectToWorldNormal(a_Normal);
    v_UV = a_UV;
    v_World = world;
    v_Normal = normal;
    v_PointLight = pointLightsDiffuse(world, normal);
    v_ShadowCoord = worldToShadow(world);
    v_Distance = distance(world, u_CameraPosition);
#ifdef NORMALMAP_ON
    vec3 tangent = mat3(u_Model) * a_Tangent.xyz;
    tangent = normalize(tangent - normal * dot(normal, tangent));
    v_Tangent = tangent;
    v_Bitangent = cross(normal, tangent) * a_Tangent.w;
#endif
    gl_Position = worldToClip(world);
}

@fragment
@include lighting.glsl
@include shadow.glsl
@include fog.glsl
uniform vec4 _Color;
uniform sampler2D _Control0;
uniform sampler2D _Splat0;
uniform vec4 _Splat0_ST;
uniform sampler2D _Splat1;
uniform vec4 _Splat1_ST;
uniform sampler2D _Splat2;
uniform vec4 _Splat2_ST;
uniform sampler2D _Splat3;
uniform vec4 _Splat3_ST;
#ifdef LAYERS_8
uniform sampler2D _Control1;
uniform sampler2D _Splat4;
uniform vec4 _Splat4_ST;
uniform sampler2D _Splat5;
uniform vec4 _Splat5_ST;
uniform sampler2D _Splat6;
uniform vec4 _Splat6_ST;
uniform sampler2D _Splat7;
uniform vec4 _Splat7_ST;
#endif
#ifdef NORMALMAP_ON
#ifdef LAYERS_8
uniform sampler2D _NormalPair0;
uniform sampler2D _NormalPair1;
uniform sampler2D _NormalPair2;
uniform sampler2D _NormalPair3;
#else
uniform sampler2D _Normal0;
uniform sampler2D _Normal1;
uniform sampler2D _Normal2;
uniform sampler2D _Normal3;
#endif
in vec3 v_Tangent;
in vec3 v_Bitangent;
#endif
in vec2 v_UV;
in vec3 v_World;
in vec3 v_Normal;
in vec3 v_PointLight;
in vec3 v_ShadowCoord;
in float v_Distance;
out vec4 fragColor;

// Below half an 8-bit step of the control maps a layer cannot show, so it is not sampled.
const float kUnseen = 0.002;

// The terrain uv's screen derivatives, taken where every fragment of a quad runs: layers are
// sampled inside branches, where implicit derivatives are undefined.
vec2 uvDx;
vec2 uvDy;

vec3 albedo;
vec3 bump;

vec4 layerSample(sampler2D tex, vec4 st) {
    return textureGrad(tex, v_UV * st.xy + st.zw, uvDx * st.xy, uvDy * st.xy);
}

void addAlbedo(float w, sampler2D splat, vec4 st) {
    if (w > kUnseen) {
        albedo += w * layerSample(splat, st).rgb;
    }
}

#ifdef NORMALMAP_ON
// A tangent-space normal from its x and y stored as 0..1. Past the unit disc (the white a device
// gives an unbound sampler) reads as flat.
vec3 unpackXY(vec2 stored) {
    vec2 xy = stored * 2.0 - 1.0;
    float r = dot(xy, xy);
    return r > 1.5 ? vec3(0.0, 0.0, 1.0) : vec3(xy, sqrt(max(1.0 - r, 0.0)));
}

#ifdef LAYERS_8
// Layer pairs share a normal texture: the even layer's x, y in rg, the odd one's in ba.
void addLayer(float w, sampler2D splat, sampler2D pair, bool odd, vec4 st) {
    if (w > kUnseen) {
        albedo += w * layerSample(splat, st).rgb;
        vec4 p = layerSample(pair, st);
        bump += w * unpackXY(odd ? p.ba : p.rg);
    }
}
#else
void addLayer(float w, sampler2D splat, sampler2D normal, vec4 st) {
    if (w > kUnseen) {
        albedo += w * layerSample(splat, st).rgb;
        bump += w * (layerSample(normal, st).xyz * 2.0 - 1.0);
    }
}
#endif
#endif

void main() {
    uvDx = dFdx(v_UV);
    uvDy = dFdy(v_UV);
    vec4 control0 = texture(_Control0, v_UV);
    float total = dot(control0, vec4(1.0));
#ifdef LAYERS_8
    vec4 control1 = texture(_Control1, v_UV);
    total += dot(control1, vec4(1.0));
#endif
    // Weights that do not add up to one (painted by hand, or the defaults) are normalised.
    float scale = 1.0 / max(total, 1e-4);
    control0 *= scale;
#ifdef LAYERS_8
    control1 *= scale;
#endif
    albedo = vec3(0.0);
    // A little flat keeps the blend defined where no layer shows.
    bump = vec3(0.0, 0.0, 1e-4);
#if defined(NORMALMAP_ON) && defined(LAYERS_8)
    addLayer(control0.r, _Splat0, _NormalPair0, false, _Splat0_ST);
    addLayer(control0.g, _Splat1, _NormalPair0, true, _Splat1_ST);
#ifndef NO_LAYERS_23
    addLayer(control0.b, _Splat2, _NormalPair1, false, _Splat2_ST);
    addLayer(control0.a, _Splat3, _NormalPair1, true, _Splat3_ST);
#endif
#ifndef NO_LAYERS_45
    addLayer(control1.r, _Splat4, _NormalPair2, false, _Splat4_ST);
    addLayer(control1.g, _Splat5, _NormalPair2, true, _Splat5_ST);
#endif
#ifndef NO_LAYERS_67
    addLayer(control1.b, _Splat6, _NormalPair3, false, _Splat6_ST);
    addLayer(control1.a, _Splat7, _NormalPair3, true, _Splat7_ST);
#endif
#elif defined(NORMALMAP_ON)
    addLayer(control0.r, _Splat0, _Normal0, _Splat0_ST);
    addLayer(control0.g, _Splat1, _Normal1, _Splat1_ST);
#ifndef NO_LAYERS_23
    addLayer(control0.b, _Splat2, _Normal2, _Splat2_ST);
    addLayer(control0.a, _Splat3, _Normal3, _Splat3_ST);
#endif
#else
    addAlbedo(control0.r, _Splat0, _Splat0_ST);
    addAlbedo(control0.g, _Splat1, _Splat1_ST);
#ifndef NO_LAYERS_23
    addAlbedo(control0.b, _Splat2, _Splat2_ST);
    addAlbedo(control0.a, _Splat3, _Splat3_ST);
#endif
#ifdef LAYERS_8
#ifndef NO_LAYERS_45
    addAlbedo(control1.r, _Splat4, _Splat4_ST);
    addAlbedo(control1.g, _Splat5, _Splat5_ST);
#endif
#ifndef NO_LAYERS_67
    addAlbedo(control1.b, _Splat6, _Splat6_ST);
    addAlbedo(control1.a, _Splat7, _Splat7_ST);
#endif
#endif
#endif
    albedo *= _Color.rgb;

    vec3 normal = normalize(v_Normal);
#ifdef NORMALMAP_ON
    normal = normalize(mat3(normalize(v_Tangent), normalize(v_Bitangent), normal) * bump);
#endif
    float shadow = shadowAttenuation(v_ShadowCoord);
    vec3 light = u_AmbientColor.rgb + directionalDiffuse(normal) * shadow + v_PointLight +
                 extraDiffuse(v_World, normal);
    fragColor = vec4(applyFog(albedo * light, v_Distance), 1.0);
}

@pass ShadowCaster cull=back zwrite=on ztest=lequal
@vertex
@include common.glsl
in vec3 a_Position;

void main() {
    gl_Position = worldToClip(objectToWorld(a_Position));
}

@fragment
out vec4 fragColor;

void main() {
    fragColor = vec4(gl_FragCoord.z);
}
