@shader Terrain/Splat
@tags RenderType=Opaque Queue=Geometry
@keywords LAYERS_8 NORMALMAP_ON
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
@property _Color color 1 1 1 1

// Terrain surface blended from texture layers: _Control0 (and _Control1 with LAYERS_8) hold the
// weights of layers 0-3 (4-7) in RGBA across the terrain's uv; each layer _SplatN is tiled by
// _SplatN_ST. NORMALMAP_ON blends the layers' normal maps _NormalN (tangent space, the terrain's
// tangents or the default +x); with LAYERS_8 as well, layers 4-7 stay flat so a variant never
// needs more than 16 texture units. Lit like Standard: ambient, the directional light with
// shadows, per-vertex point lights, fog.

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
uniform sampler2D _Normal0;
uniform sampler2D _Normal1;
uniform sampler2D _Normal2;
uniform sampler2D _Normal3;
in vec3 v_Tangent;
in vec3 v_Bitangent;
#endif
in vec2 v_UV;
in vec3 v_Normal;
in vec3 v_PointLight;
in vec3 v_ShadowCoord;
in float v_Distance;
out vec4 fragColor;

void main() {
    vec4 control0 = texture(_Control0, v_UV);
    float total = dot(control0, vec4(1.0));
#ifdef LAYERS_8
    vec4 control1 = texture(_Control1, v_UV);
    total += dot(control1, vec4(1.0));
#endif
    // Weights that do not add up to one (painted by hand, or the defaults) are normalised.
    float scale = 1.0 / max(total, 1e-4);
    control0 *= scale;
    vec3 albedo = vec3(0.0);
    albedo += control0.r * texture(_Splat0, v_UV * _Splat0_ST.xy + _Splat0_ST.zw).rgb;
    albedo += control0.g * texture(_Splat1, v_UV * _Splat1_ST.xy + _Splat1_ST.zw).rgb;
    albedo += control0.b * texture(_Splat2, v_UV * _Splat2_ST.xy + _Splat2_ST.zw).rgb;
    albedo += control0.a * texture(_Splat3, v_UV * _Splat3_ST.xy + _Splat3_ST.zw).rgb;
#ifdef LAYERS_8
    control1 *= scale;
    albedo += control1.r * texture(_Splat4, v_UV * _Splat4_ST.xy + _Splat4_ST.zw).rgb;
    albedo += control1.g * texture(_Splat5, v_UV * _Splat5_ST.xy + _Splat5_ST.zw).rgb;
    albedo += control1.b * texture(_Splat6, v_UV * _Splat6_ST.xy + _Splat6_ST.zw).rgb;
    albedo += control1.a * texture(_Splat7, v_UV * _Splat7_ST.xy + _Splat7_ST.zw).rgb;
#endif
    albedo *= _Color.rgb;

    vec3 normal = normalize(v_Normal);
#ifdef NORMALMAP_ON
    vec3 bump = vec3(0.0);
    bump += control0.r * texture(_Normal0, v_UV * _Splat0_ST.xy + _Splat0_ST.zw).xyz;
    bump += control0.g * texture(_Normal1, v_UV * _Splat1_ST.xy + _Splat1_ST.zw).xyz;
    bump += control0.b * texture(_Normal2, v_UV * _Splat2_ST.xy + _Splat2_ST.zw).xyz;
    bump += control0.a * texture(_Normal3, v_UV * _Splat3_ST.xy + _Splat3_ST.zw).xyz;
#ifdef LAYERS_8
    bump += vec3(0.5, 0.5, 1.0) * dot(control1, vec4(1.0));
#endif
    bump = bump * 2.0 - 1.0;
    normal = normalize(mat3(normalize(v_Tangent), normalize(v_Bitangent), normal) * bump);
#endif
    float shadow = shadowAttenuation(v_ShadowCoord);
    vec3 light = u_AmbientColor.rgb + directionalDiffuse(normal) * shadow + v_PointLight;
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
