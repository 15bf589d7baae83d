@shader UI/Default
@tags RenderType=Transparent Queue=Overlay
@property _MainTex texture white
@property _Color color 1 1 1 1

// User-interface quads: a_Position.xy in pixels from the top-left corner of the target (as
// Input reports positions), texture × vertex colour × _Color, alpha blended over the frame.

@pass ForwardBase cull=off blend=alpha zwrite=off ztest=always
@vertex
uniform vec4 u_ScreenParams;
uniform vec4 _MainTex_ST;
in vec3 a_Position;
in vec4 a_Color;
in vec2 a_UV;
out vec2 v_UV;
out vec4 v_Color;

void main() {
    v_UV = a_UV * _MainTex_ST.xy + _MainTex_ST.zw;
    v_Color = a_Color;
    vec2 ndc = a_Position.xy * 2.0 * u_ScreenParams.zw - 1.0;
    gl_Position = vec4(ndc.x, -ndc.y, 0.0, 1.0);
}

@fragment
uniform sampler2D _MainTex;
uniform vec4 _Color;
in vec2 v_UV;
in vec4 v_Color;
out vec4 fragColor;

void main() {
    fragColor = texture(_MainTex, v_UV) * v_Color * _Color;
}
