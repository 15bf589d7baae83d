@shader FX/MirrorReflection
@tags RenderType=Opaque Queue=Geometry
@property _Color color 0.05 0.12 0.16 1
@property _ReflectionTex texture black
@property _FresnelMin float 0.25
@property _FresnelMax float 0.95
@property _Ripple float 0.0015

// A flat mirror (water, polished floor): the reflection target is sampled where this fragment
// lies in the viewing camera's own rectangle, because the reflection camera used the viewer's
// projection over its whole target (the camera may fill only part of a scaled screen image). Grazing views
// reflect more (Schlick's fresnel); a slow ripple wobbles the lookup.

@pass ForwardBase cull=back zwrite=on ztest=lequal
@vertex
@include common.glsl
in vec3 a_Position;
in vec3 a_Normal;
out vec3 v_World;
out vec3 v_Normal;

void main() {
    v_World = objectToWorld(a_Position);
    v_Normal = objectToWorldNormal(a_Normal);
    gl_Position = worldToClip(v_World);
}

@fragment
@include common.glsl
@include fog.glsl
uniform vec4 _Color;
uniform sampler2D _ReflectionTex;
uniform float _FresnelMin;
uniform float _FresnelMax;
uniform float _Ripple;
uniform vec4 u_ViewportParams;
in vec3 v_World;
in vec3 v_Normal;
out vec4 fragColor;

void main() {
    vec2 uv = (gl_FragCoord.xy - u_ViewportParams.xy) * u_ViewportParams.zw;
    uv += _Ripple * vec2(sin(v_World.z * 1.3 + u_Time.y * 1.7), cos(v_World.x * 1.3 + u_Time.y * 1.3));
    vec3 reflection = texture(_ReflectionTex, uv).rgb;
    vec3 toEye = normalize(u_CameraPosition - v_World);
    float facing = clamp(dot(normalize(v_Normal), toEye), 0.0, 1.0);
    float fresnel = mix(_FresnelMin, _FresnelMax, pow(1.0 - facing, 5.0));
    vec3 colour = mix(_Color.rgb, reflection, fresnel);
    fragColor = vec4(applyFog(colour, distance(v_World, u_CameraPosition)), 1.0);
}
