@shader FX/PlanarReflection
@tags RenderType=Opaque Queue=Geometry
@property _Color color 0.35 0.35 0.38 1
@property _ReflectionTex texture black
@property _ProjMatrix matrix
@property _FresnelMin float 0.2
@property _FresnelMax float 0.9

// A polished floor: the reflection target is mapped onto the surface through "_ProjMatrix"
// (object space, unscaled, to the viewer's 0..1 screen) with a perspective divide, blended by
// Schlick's fresnel over a lit base colour.

@pass ForwardBase cull=back zwrite=on ztest=lequal
@vertex
@include common.glsl
uniform mat4 _ProjMatrix;
in vec3 a_Position;
in vec3 a_Normal;
out vec3 v_World;
out vec3 v_Normal;
out vec4 v_Proj;

void main() {
    v_World = objectToWorld(a_Position);
    v_Normal = objectToWorldNormal(a_Normal);
    // _ProjMatrix leaves the object's scale out, so feed it the scaled position.
    vec3 scale = vec3(length(u_Model[0].xyz), length(u_Model[1].xyz), length(u_Model[2].xyz));
    v_Proj = _ProjMatrix * vec4(a_Position * scale, 1.0);
    gl_Position = worldToClip(v_World);
}

@fragment
@include common.glsl
@include lighting.glsl
@include fog.glsl
uniform vec4 _Color;
uniform sampler2D _ReflectionTex;
uniform float _FresnelMin;
uniform float _FresnelMax;
in vec3 v_World;
in vec3 v_Normal;
in vec4 v_Proj;
out vec4 fragColor;

void main() {
    vec3 n = normalize(v_Normal);
    vec3 reflection = texture(_ReflectionTex, v_Proj.xy / v_Proj.w).rgb;
    vec3 toEye = normalize(u_CameraPosition - v_World);
    float facing = clamp(dot(n, toEye), 0.0, 1.0);
    float fresnel = mix(_FresnelMin, _FresnelMax, pow(1.0 - facing, 5.0));
    vec3 base = _Color.rgb * (u_AmbientColor.rgb + directionalDiffuse(n) + fillDiffuse(n));
    vec3 colour = mix(base, reflection, fresnel);
    fragColor = vec4(applyFog(colour, distance(v_World, u_CameraPosition)), 1.0);
}
