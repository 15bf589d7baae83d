@shader Transparent/Diffuse
@tags RenderType=Transparent Queue=Transparent
@keywords VERTEX_COLOR
@property _MainTex texture white
@property _Color color 1 1 1 1

// Lit diffuse with alpha blending (glass, smoke, fading props). Drawn after opaque geometry
// without writing depth, so it neither casts nor hides what lies behind it.

@pass ForwardBase cull=back blend=alpha zwrite=off ztest=lequal
@vertex
@include common.glsl
@include lighting.glsl
uniform vec4 _MainTex_ST;
in vec3 a_Position;
in vec3 a_Normal;
in vec4 a_Color;
in vec2 a_UV;
out vec2 v_UV;
out vec3 v_World;
out vec3 v_Normal;
out vec3 v_PointLight;
out float v_Distance;
out vec4 v_Color;

void main() {
    vec3 world = objectToWorld(a_Position);
    vec3 normal = objectToWorldNormal(a_Normal);
    v_UV = a_UV * _MainTex_ST.xy + _MainTex_ST.zw;
    v_World = world;
    v_Normal = normal;
    v_PointLight = pointLightsDiffuse(world, normal);
    v_Distance = distance(world, u_CameraPosition);
    v_Color = a_Color;
    gl_Position = worldToClip(world);
}

@fragment
@include lighting.glsl
@include fog.glsl
uniform sampler2D _MainTex;
uniform vec4 _Color;
in vec2 v_UV;
in vec3 v_World;
in vec3 v_Normal;
in vec3 v_PointLight;
in float v_Distance;
in vec4 v_Color;
out vec4 fragColor;

void main() {
    vec4 albedo = texture(_MainTex, v_UV) * _Color;
#ifdef VERTEX_COLOR
    albedo *= v_Color;
#endif
    vec3 light = u_AmbientColor.rgb + directionalDiffuse(normalize(v_Normal)) + v_PointLight +
                 extraDiffuse(v_World, normalize(v_Normal));
    fragColor = vec4(applyFog(albedo.rgb * light, v_Distance), albedo.a);
}
