@shader Hidden/Nature/Tree Leaves Cutout
@tags RenderType=TransparentCutout Queue=AlphaTest
@keywords VERTEX_COLOR
@property _MainTex texture white
@property _Color color 1 1 1 1
@property _Cutoff float 0.5

// Tree foliage: lit diffuse with shadows and fog, texels whose _MainTex alpha falls below
// _Cutoff cut out in both the colour and the shadow pass. Drawn two-sided so thin leaf cards
// show from behind. The name files its casters with the alpha-tested combined shadows.

@pass ForwardBase cull=off zwrite=on ztest=lequal
@vertex
@include common.glsl
@include lighting.glsl
@include shadow.glsl
uniform vec4 _MainTex_ST;
in vec3 a_Position;
in vec3 a_Normal;
in vec4 a_Color;
in vec2 a_UV;
out vec2 v_UV;
out vec3 v_World;
out vec3 v_Normal;
out vec3 v_PointLight;
out vec3 v_ShadowCoord;
out float v_Distance;
out vec4 v_Color;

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
    gl_Position = worldToClip(world);
}

@fragment
@include lighting.glsl
@include shadow.glsl
@include fog.glsl
uniform sampler2D _MainTex;
uniform vec4 _Color;
uniform float _Cutoff;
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
    if (albedo.a < _Cutoff) {
        discard;
    }
#ifdef VERTEX_COLOR
    albedo.rgb *= v_Color.rgb;
#endif
    // The back of a two-sided leaf is lit like its front.
    vec3 normal = normalize(gl_FrontFacing ? v_Normal : -v_Normal);
    float shadow = shadowAttenuationSloped(v_ShadowCoord, shadowDx, shadowDy);
    vec3 light = u_AmbientColor.rgb + directionalDiffuse(normal) * shadow + v_PointLight +
                 extraDiffuse(v_World, normal);
    fragColor = vec4(applyFog(albedo.rgb * light, v_Distance), 1.0);
}

@pass ShadowCaster cull=off zwrite=on ztest=lequal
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
    if (texture(_MainTex, v_UV).a * _Color.a < _Cutoff) {
        discard;
    }
    fragColor = vec4(gl_FragCoord.z);
}
