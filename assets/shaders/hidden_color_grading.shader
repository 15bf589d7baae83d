@shader Hidden/ColorGrading
@tags RenderType=Opaque Queue=Overlay
@property _MainTex texture white
@property _Gamma float 1

// Gamma grading of the finished image: above 1 lifts the shadows, below 1 deepens them.

@pass ForwardBase cull=off zwrite=off ztest=always
@vertex
in vec3 a_Position;
in vec2 a_UV;
out vec2 v_UV;

void main() {
    v_UV = a_UV;
    gl_Position = vec4(a_Position.xy, 0.0, 1.0);
}

@fragment
uniform sampler2D _MainTex;
uniform float _Gamma;
in vec2 v_UV;
out vec4 fragColor;

void main() {
    vec3 c = max(texture(_MainTex, v_UV).rgb, vec3(0.0));
    fragColor = vec4(pow(c, vec3(1.0 / max(_Gamma, 0.001))), 1.0);
}
