@shader Standard
@tags RenderType=Opaque Queue=Geometry
@keywords VERTEX_COLOR ALPHATEST_ON NORMALMAP_ON EMISSION_ON
@property _MainTex texture white
@property _Color color 1 1 1 1
@property _Cutoff float 0.5
@property _BumpMap texture bump
@property _EmissionColor color 0 0 0 1

// Lit diffuse surface: directional light with shadows, ambient, the fill light and four spot
// lights per pixel, four per-vertex point lights and fog. Keywords: VERTEX_COLOR tints by the mesh colours, ALPHATEST_ON discards texels below
// _Cutoff, NORMALMAP_ON bends the normal by _BumpMap (tangent space), EMISSION_ON adds
// _EmissionColor.

@pass ForwardBase cull=back zwrite=on ztest=lequal
@vertex
@include common.glsl
@include lighting.glsl
@include shadow.glsl
uniform vec4 _MainTex_ST;
in vec3 a_Position;
in vec3 a_Normal;
in vec4 a_Tangent;
in vec4 a_Color;
in vec2 a_UV;
out vec2 v_UV;
out vec3 v_World;
out vec3 v_Normal;
out vec3 v_PointLight;
out vec3 v_ShadowCoord;
out float v_Distance;
out vec4 v_Color;
#ifdef NORMALMAP_ON
out vec3 v_Tangent;
out vec3 v_Bitangent;
#endif

void main() {
    vec3 world = objectToWorld(a_Position);
    vec3 normal = objectToWorldNormal(a_Normal);
    v_UV = a_UV * _MainTex_ST.xy + _MainTex_ST.zw;
    v_World = world;
    v_Normal = normal;
    v_PointLight = pointLightsDiffuse(world, normal);
    v_ShadowCoord = worldToShadow(world);
    v_Distance = distance(world, u_CameraPosition);
    v_Color = a_Color;
#ifdef NORMALMAP_ON
    vec3 tangent = normalize(mat3(u_Model) * a_Tangent.xyz);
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
uniform sampler2D _MainTex;
uniform vec4 _Color;
uniform float _Cutoff;
uniform vec4 _EmissionColor;
#ifdef NORMALMAP_ON
uniform sampler2D _BumpMap;
in vec3 v_Tangent;
in vec3 v_Bitangent;
#endif
in vec2 v_UV;
in vec3 v_World;
in vec3 v_Normal;
in vec3 v_PointLight;
in vec3 v_ShadowCoord;
in float v_Distance;
in vec4 v_Color;
out vec4 fragColor;

void main() {
    // Taken before any discard: derivatives after one are undefined in GLSL ES.
    vec3 shadowDx = dFdx(v_ShadowCoord);
    vec3 shadowDy = dFdy(v_ShadowCoord);
    vec4 albedo = texture(_MainTex, v_UV) * _Color;
#ifdef VERTEX_COLOR
    albedo *= v_Color;
#endif
#ifdef ALPHATEST_ON
    if (albedo.a < _Cutoff) {
        discard;
    }
#endif
    vec3 normal = normalize(v_Normal);
#ifdef NORMALMAP_ON
    vec3 bump = texture(_BumpMap, v_UV).xyz * 2.0 - 1.0;
    normal = normalize(mat3(normalize(v_Tangent), normalize(v_Bitangent), normal) * bump);
#endif
    float shadow = shadowAttenuationSloped(v_ShadowCoord, shadowDx, shadowDy);
    vec3 light = u_AmbientColor.rgb + directionalDiffuse(normal) * shadow + v_PointLight +
                 extraDiffuse(v_World, normal);
    vec3 colour = albedo.rgb * light;
#ifdef EMISSION_ON
    colour += _EmissionColor.rgb;
#endif
    fragColor = vec4(applyFog(colour, v_Distance), albedo.a);
}

@pass ShadowCaster cull=back zwrite=on ztest=lequal
@vertex
@include common.glsl
uniform vec4 _MainTex_ST;
in vec3 a_Position;
in vec2 a_UV;
out vec2 v_UV;

void main() {
    v_UV = a_UV * _MainTex_ST.xy + _MainTex_ST.zw;
    gl_Position = worldToClip(objectToWorld(a_Position));
}

@fragment
uniform sampler2D _MainTex;
uniform vec4 _Color;
uniform float _Cutoff;
in vec2 v_UV;
out vec4 fragColor;

void main() {
#ifdef ALPHATEST_ON
    if (texture(_MainTex, v_UV).a * _Color.a < _Cutoff) {
        discard;
    }
#endif
    // Depth also as colour, for maps kept in a float colour target.
    fragColor = vec4(gl_FragCoord.z);
}
