@shader Unlit/Texture
@tags RenderType=Opaque Queue=Geometry
@keywords ALPHATEST_ON
@property _MainTex texture white
@property _Color color 1 1 1 1
@property _Cutoff float 0.5

// Texture times colour, no lighting; fogged like lit surfaces so it sits in the same scene.

@pass ForwardBase cull=back zwrite=on ztest=lequal
@vertex
@include common.glsl
uniform vec4 _MainTex_ST;
in vec3 a_Position;
in vec2 a_UV;
out vec2 v_UV;
out float v_Distance;

void main() {
    vec3 world = objectToWorld(a_Position);
    v_UV = a_UV * _MainTex_ST.xy + _MainTex_ST.zw;
    v_Distance = distance(world, u_CameraPosition);
    gl_Position = worldToClip(world);
}

@fragment
@include fog.glsl
uniform sampler2D _MainTex;
uniform vec4 _Color;
uniform float _Cutoff;
in vec2 v_UV;
in float v_Distance;
out vec4 fragColor;

void main() {
    vec4 colour = texture(_MainTex, v_UV) * _Color;
#ifdef ALPHATEST_ON
    if (colour.a < _Cutoff) {
        discard;
    }
#endif
    fragColor = vec4(applyFog(colour.rgb, v_Distance), colour.a);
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
    fragColor = vec4(gl_FragCoord.z);
}
